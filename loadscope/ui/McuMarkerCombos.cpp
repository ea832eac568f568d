/*
 * Fills a marker combo and reads it back through the item data, so list positions need not match
 * marker numbers.
 */
#include "McuMarkerCombos.h"

#include <QComboBox>

#include "McuColors.h"

void FillMarkerCombo(QComboBox* combo, const QString& first, const McuMarkerList* markers, int preselected) {
    combo->clear();
    combo->addItem(first, -1);
    int selected = -1;
    if (markers) {
        for (const auto& entry : markers->markers) {
            combo->addItem(QString::asprintf("Marker %d", entry.first), entry.first);
            if (entry.first == preselected)
                selected = combo->count() - 1;
        }
    }
    // With markers 2 and 5, preselecting 5 gives index 2, and a deleted marker gives 0.
    combo->setCurrentIndex(selected >= 0 ? selected : 0);
}

int ChosenMarker(const QComboBox* combo) {
    const int index = combo->currentIndex();
    return index < 0 ? index : combo->itemData(index).toInt();
}
