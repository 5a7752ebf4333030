// A pane of the window's size, shown, active and focused, for the tests of the view.
#pragma once

#include "controls/Metrics.h"
#include "textview/TextView.h"

#include <QTest>
#include <gtest/gtest.h>

class ShownTextView : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setFont(metrics::cellFont());
        view.resize(616, 221);
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        view.setFocus();
    }

    TextView view;
};
