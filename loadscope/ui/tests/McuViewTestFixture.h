#pragma once
// A timeline window of 1110 x 600 shown over a small job list that the test
// fills, and its painting into an image.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>

#include "CMcuView.h"
#include "RazeUiDoc.h"

class McuViewTestFixture : public testing::Test {
protected:
    // Fills the list, gives its jobs their colours and shows the view.
    void ShowView(void (*fill)(McuJobList&)) {
        fill(list);
        doc.InitRAZEColor(list);
        view = std::make_unique<CMcuView>(list, doc);
        view->resize(1110, 600);
        view->show();
        QApplication::processEvents();
    }
    QImage Paint() {
        QImage image(view->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        view->Render(painter, view->rect());
        return image;
    }

    McuJobList list;
    RAZEUIDoc doc;
    std::unique_ptr<CMcuView> view;
};
