// The UMTS access-stratum, GPRS NAS, layer-2, cell chart and video-telephony
// status and configuration pages of the registry.
#include "CUASBasicPage.h"
#include "CUMACStatusPage.h"
#include "CTopPage.h"
#include "CUpperPage.h"
#include "CVTConfigPage.h"
#include "CVTPage.h"
#include "EmPageRegistry.h"

// The names must match exactly what is passed to EmPageRegistry::Make, which gives null for an
// unknown one. This runs while EmPageRegistry::Global() is still filling its registry, so add
// pages through the parameter and never through Global(). Each lambda passes kind and parent on
// unchanged and hands the new page to the caller.
void RegisterUmtsEmPages(EmPageRegistry& registry) {
    registry.Register("CUASBasicPage", [](int kind, QWidget* parent) { return new CUASBasicPage(kind, parent); });
    registry.Register("CUpperPage", [](int kind, QWidget* parent) { return new CUpperPage(kind, parent); });
    registry.Register("CUMACStatusPage", [](int kind, QWidget* parent) { return new CUMACStatusPage(kind, parent); });
    registry.Register("CURLCStatusPage", [](int kind, QWidget* parent) { return new CURLCStatusPage(kind, parent); });
    registry.Register("CTopPage", [](int kind, QWidget* parent) { return new CTopPage(kind, parent); });
    registry.Register("CVTPage", [](int kind, QWidget* parent) { return new CVTPage(kind, parent); });
    registry.Register("CVTConfigPage", [](int kind, QWidget* parent) { return new CVTConfigPage(kind, parent); });
}
