#pragma once
// The engineering-mode pages by class name: the sheet makes the pages of a
// kind through this registry, and a class not registered (yet) becomes a
// labelled placeholder page.
//
//   EmPageRegistry::Global().Register("CTopPage", [](int kind, QWidget* parent) {
//       return new CTopPage(kind, parent);
//   });
#include <functional>
#include <map>
#include <string>

class EmPage;
class QWidget;

class EmPageRegistry {
public:
    using Maker = std::function<EmPage*(int pageKind, QWidget* parent)>;

    // The program's registry, with the pages of this library registered.
    static EmPageRegistry& Global();

    void Register(const std::string& className, Maker maker);
    bool Has(const std::string& className) const { return makers_.count(className) > 0; }
    // The page of the class, or null when none is registered.
    EmPage* Make(const std::string& className, int pageKind, QWidget* parent) const;

private:
    std::map<std::string, Maker> makers_;
};

// Every page of this library: the serving cell, neighbour cell, CC/MM/RR and
// EGPRS TBF pages, and those of the three below.
void RegisterBuiltInEmPages(EmPageRegistry& registry);
// The "3G Dedicated", "2G Reselect", "2G Dedicated" and "3G Measurement
// Parameters" pages.
void RegisterIratEmPages(EmPageRegistry& registry);
// The UMTS, GPRS NAS, layer-2, cell chart and video-telephony pages.
void RegisterUmtsEmPages(EmPageRegistry& registry);
// The chart pages: power level history, FLC pools, GPRS TBF status and
// real-time graph.
void RegisterChartEmPages(EmPageRegistry& registry);
