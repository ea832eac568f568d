// The engineering-mode pages that draw charts, registered by class name.
#include "CHistoryPage.h"
#include "CPsPage.h"
#include "CTbfPage.h"
#include "EmPageRegistry.h"

// Nothing is built here: each entry pairs a text key with a lambda that creates a new page when
// called. The lambdas capture nothing, so they can outlive this call. The keys must match the
// names used for lookup.
void RegisterChartEmPages(EmPageRegistry& registry) {
    registry.Register("CHistoryPage",
                      [](int kind, QWidget* parent) { return new CHistoryPage(kind, parent); });
    registry.Register("CPsPage", [](int kind, QWidget* parent) { return new CPsPage(kind, parent); });
    registry.Register("CPsHistoryPage",
                      [](int kind, QWidget* parent) { return new CPsHistoryPage(kind, parent); });
    registry.Register("CTbfPage", [](int kind, QWidget* parent) { return new CTbfPage(kind, parent); });
    registry.Register("CTbfPageNew", [](int kind, QWidget* parent) { return new CTbfPageNew(kind, parent); });
}
