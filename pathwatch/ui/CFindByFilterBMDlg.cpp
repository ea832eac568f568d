/*
 * Gives the shared filter dialog its title; the rest is inherited.
 */
#include "CFindByFilterBMDlg.h"

CFindByFilterBMDlg::CFindByFilterBMDlg(QWidget* parent) : CFindByFilterDlg(parent) {
    setWindowTitle(QStringLiteral("Find By Filter"));
}
