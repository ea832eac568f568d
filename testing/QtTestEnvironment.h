#pragma once
// One QApplication for a whole test program of window code, on the
// offscreen platform. Including this header registers it.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

class QtTestEnvironment : public testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "lumbrix_ui_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

inline testing::Environment* const kQtTestEnvironment =
    testing::AddGlobalTestEnvironment(new QtTestEnvironment);
