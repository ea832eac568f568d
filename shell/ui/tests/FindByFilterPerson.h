#pragma once
// Answers "Find By Filter" as a person would: a condition typed into "Find:"
// and added (with "ADD", or "&OR" once the list holds one), or a criterion
// typed over, a screenshot when asked, then the button pressed.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>

#include "CFindByFilterDlg.h"
#include "ControlChooser.h"

class FindByFilterPerson : public ControlChooser {
public:
    int RunDialog(QDialog& dialog) override {
        auto* find = dynamic_cast<CFindByFilterDlg*>(&dialog);
        if (!find)
            return QDialog::Rejected;
        find->show();
        QApplication::processEvents();
        caption = find->windowTitle().toStdString();
        auto* combo = find->Control<QComboBox>(CFindByFilterDlg::IDC_FIND);
        auto* criterion = find->Control<QLineEdit>(CFindByFilterDlg::IDC_CRITERION);
        if (!text.empty()) {
            combo->setEditText(QString::fromStdString(text));
            QPushButton* add = find->Control<QPushButton>(CFindByFilterDlg::IDC_ADD);
            QTest::mouseClick(add->isVisible() ? add : find->Control<QPushButton>(CFindByFilterDlg::IDC_OR),
                              Qt::LeftButton);
        }
        if (!typedCriterion.empty())
            criterion->setText(QString::fromStdString(typedCriterion));
        shownCriterion = criterion->text().toStdString();
        if (!screenshot.isEmpty())
            find->grab().save(screenshot, "PNG");
        QTest::mouseClick(find->Control<QPushButton>(button), Qt::LeftButton);
        return find->result();
    }
    std::string text;
    std::string typedCriterion;
    int button = 1;
    std::string caption;
    std::string shownCriterion;
    QString screenshot;
};
