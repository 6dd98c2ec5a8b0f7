/*
 * Gives tests a shown, focused TerminalKeyView on an 80 by 24 screen and records the strings it
 * sends and the sizes it reports.
 */
#pragma once

#include "TermViewTestSupport.h"

#include "TavrenANSI/view/TerminalKeyView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavren::testing {

class KeyViewFixture : public ::testing::Test {
protected:
    ANSIScreen screen { 80, 24, 1000 };
    TerminalKeyView view { screen, vgaFont(), PaletteColors::tavren() };
    std::vector<std::string> sent;
    std::vector<std::pair<int, int>> resized;

    void SetUp() override
    {
        view.onInput = [this](const std::string& bytes) { sent.push_back(bytes); };
        view.onResize = [this](int columns, int rows) { resized.emplace_back(columns, rows); };
        view.resize(656, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.activateWindow();
        view.setFocus();
        QApplication::processEvents();
        // Showing, sizing and focusing the view may already have called the callbacks, so each
        // test starts with empty records.
        sent.clear();
        resized.clear();
    }

    std::string allSent() const
    {
        std::string all;
        for (const auto& bytes : sent)
            all += bytes;
        return all;
    }
    // Also empties the record, so the next call returns only what was sent since.
    std::string take()
    {
        std::string all = allSent();
        sent.clear();
        return all;
    }
    // On a fresh screen the first 23 line feeds only move the cursor down, so 100 lines push 77
    // into the scrollback.
    void fillScrollback(int lines)
    {
        std::u32string text;
        for (int i = 0; i < lines; ++i)
            text += U"line\n";
        writeText(screen, text);
    }
};

} // namespace tavren::testing
