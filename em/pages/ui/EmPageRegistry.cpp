/*
 * Keeps a table from page class name to a function that builds the page, and looks pages up in it
 * by exact name. Registering only stores the function; a page is built when Make calls it.
 */
#include "EmPageRegistry.h"

#include "CBlkPage.h"
#include "CNeighborCellPage.h"
#include "COthersPage.h"
#include "CServingCellPage.h"

EmPageRegistry& EmPageRegistry::Global() {
    // The built-in pages go into a local registry before the static is ready, and C++ runs this
    // once even with several threads. Registration code must use the reference it gets, since
    // calling Global() here would re-enter the initialisation.
    static EmPageRegistry registry = [] {
        EmPageRegistry r;
        RegisterBuiltInEmPages(r);
        return r;
    }();
    return registry;
}

void EmPageRegistry::Register(const std::string& className, Maker maker) {
    makers_[className] = std::move(maker);
}

EmPage* EmPageRegistry::Make(const std::string& className, int pageKind, QWidget* parent) const {
    const auto found = makers_.find(className);
    return found == makers_.end() ? nullptr : found->second(pageKind, parent);
}

void RegisterBuiltInEmPages(EmPageRegistry& registry) {
    registry.Register("CServingCellPage", [](int kind, QWidget* parent) { return new CServingCellPage(kind, parent); });
    registry.Register("CNeighborCellPage",
                      [](int kind, QWidget* parent) { return new CNeighborCellPage(kind, parent); });
    registry.Register("COthersPage", [](int kind, QWidget* parent) { return new COthersPage(kind, parent); });
    registry.Register("CBlkPage", [](int kind, QWidget* parent) { return new CBlkPage(kind, parent); });
    RegisterIratEmPages(registry);
    RegisterUmtsEmPages(registry);
    RegisterChartEmPages(registry);
}
