// The hub's notices on screen: the box does not block, and a hundred notices
// in a row leave one box open, the rest going to the overflow.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <string>
#include <vector>

#include "NoticeBox.h"
#include "QtTestEnvironment.h"
#include "SingleNotice.h"

namespace {
std::vector<QMessageBox*> OpenBoxes(QWidget* parent) {
    std::vector<QMessageBox*> boxes;
    for (QMessageBox* box : parent->findChildren<QMessageBox*>())
        if (box->isVisible())
            boxes.push_back(box);
    return boxes;
}
} // namespace

TEST(NoticeBox, AHundredNoticesLeaveOneBoxOpen) {
    QWidget window;
    window.show();
    std::vector<std::string> overflow;
    SingleNotice notice(
        [&](const std::string& text, std::function<void()> closed) {
            OpenNoticeBox(&window, QString::fromStdString(text), std::move(closed));
        },
        [&](const std::string& text) { overflow.push_back(text); });
    // Each call returns at once: a box with an event loop of its own would
    // not come back here until somebody closed it.
    for (int i = 0; i < 100; ++i)
        notice.Show("Got a sync structure with wrong header.");
    ASSERT_EQ(OpenBoxes(&window).size(), 1u);
    EXPECT_FALSE(OpenBoxes(&window).front()->isModal());
    EXPECT_EQ(OpenBoxes(&window).front()->text(), "Got a sync structure with wrong header.");
    EXPECT_EQ(overflow.size(), 99u);
    EXPECT_TRUE(notice.IsOpen());

    // The user closes it: the next notice opens a box again.
    OpenBoxes(&window).front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(notice.IsOpen());
    EXPECT_TRUE(OpenBoxes(&window).empty());
    notice.Show("again");
    EXPECT_EQ(OpenBoxes(&window).size(), 1u);
    EXPECT_EQ(overflow.size(), 99u);
}
