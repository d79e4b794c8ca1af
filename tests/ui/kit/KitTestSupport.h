#pragma once

#include "store/StoreTestSupport.h"

#include <gtest/gtest.h>
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"

#include <QImage>
#include <QWidget>

namespace quorvane::test {

// A real store on a temporary data folder, light palette, motion reduced.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReduceMotion(true);
        AppPalette::setAppearance(Appearance::light);
        store = env.makeStore();
    }
    void TearDown() override
    {
        setReduceMotion(true);
        AppPalette::setAppearance(Appearance::light);
    }

    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
};

// The widget as painted, one device pixel per logical pixel.
inline QImage render(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace quorvane::test
