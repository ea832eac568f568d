#pragma once
// The marker choices of the range dialogs: "Start" (or "End") with item data
// -1, then "Marker %d" for each marker in ascending number (item data = the
// number); the marker equal to the preselection is selected, else the first
// entry.
#include <QString>

class QComboBox;
class McuMarkerList;

void FillMarkerCombo(QComboBox* combo, const QString& first, const McuMarkerList* markers, int preselected);
// The item data of the selection, or the selection index itself (-1) when
// there is none.
int ChosenMarker(const QComboBox* combo);
