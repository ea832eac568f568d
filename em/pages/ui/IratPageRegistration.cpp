/*
 * Adds makers for the inter-RAT pages to the registry it is given; RegisterBuiltInEmPages calls it
 * while the global registry is being filled, so it must not call EmPageRegistry::Global() itself.
 */
#include "C2GCommonPage.h"
#include "C2GDedicatedPage.h"
#include "C3GDedicatedPage.h"
#include "CMeasPage.h"
#include "EmPageRegistry.h"

void RegisterIratEmPages(EmPageRegistry& registry) {
    registry.Register("C3GDedicatedPage", [](int kind, QWidget* parent) { return new C3GDedicatedPage(kind, parent); });
    registry.Register("C2GCommonPage", [](int kind, QWidget* parent) { return new C2GCommonPage(kind, parent); });
    registry.Register("C2GDedicatedPage",
                      [](int kind, QWidget* parent) { return new C2GDedicatedPage(kind, parent); });
    registry.Register("CMeasPage", [](int kind, QWidget* parent) { return new CMeasPage(kind, parent); });
}
