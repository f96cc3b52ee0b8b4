// The base forms' keyboard and mouse-wheel help, the version resource and the memory figures.
#include "app/SystemMemory.h"
#include "app/TfAncModale.h"
#include "app/UnderscoreRuns.h"
#include "app/VersionFichier.h"
#include "app/tests/TestApp.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace fvd {
namespace {

using Sel = TextSelection;

// Each case gives a text, a direction, the starting selection as {start, length} and the run
// expected, or none. In "12/__/____" the runs are {3, 2} and {6, 4}: going right from the caret at
// 0 finds the first and from {3, 2} the second. A selection of the whole text is searched from its
// start going right and from its end going left. In "ab__cd" a caret at 3 sits inside a run, so
// going right selects only the rest of it, {3, 1}.
TEST(UnderscoreRunsTest, NextAndPreviousRuns) {
    enum Dir { Right, Left };
    struct Case {
        const char* szText;
        Dir dir;
        Sel from;
        std::optional<Sel> to;
    };
    const Case cases[] = {
        {"12/__/____", Right, {0, 0}, Sel{3, 2}},
        {"12/__/____", Right, {3, 2}, Sel{6, 4}},
        {"12/__/____", Left, {6, 4}, Sel{3, 2}},
        {"12/__/____", Right, {6, 4}, std::nullopt},        // nothing after the last run
        {"12/__/____", Left, {3, 2}, std::nullopt},         // nothing before the first run
        {"12/__/____", Right, {0, 10}, Sel{3, 2}},          // whole text: from its start
        {"12/__/____", Left, {0, 10}, Sel{6, 4}},           // whole text: from its end
        {"ab__cd", Right, {3, 0}, Sel{3, 1}},               // caret inside a run: the rest of it
        {"ab__cd", Left, {6, 0}, Sel{2, 2}},
        {"", Right, {0, 0}, std::nullopt},
        {"sans", Left, {4, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.szText);
        const auto got = c.dir == Right ? NextUnderscoreRun(text, c.from) : PreviousUnderscoreRun(text, c.from);
        EXPECT_EQ(got, c.to) << c.szText << " " << (c.dir == Right ? "right " : "left ") << c.from.start;
    }
}

// Returns whether the event was accepted; the tests ignore this and look at the widgets' selection
// and caret instead.
bool SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    return press.isAccepted();
}

// The form is shown and made the active window so that setFocus takes effect; the assert stops the
// test early if focus did not land, because each key below is judged by the edit's selection.
TEST(TfAncTest, CtrlArrowsSelectUnderscoreRunsInEditsAndCombos) {
    test::EnsureApp();
    TfAncModale form;
    auto* edit = new QLineEdit(QStringLiteral("12/__/____"), &form);
    auto* combo = new QComboBox(&form);
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("__x"));
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(edit);
    layout->addWidget(combo);
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);

    // From the caret at 0, Ctrl+Right selects "__" at 3, a second Ctrl+Right selects "____" at 6,
    // and Ctrl+Left goes back to "__" at 3.
    edit->setCursorPosition(0);
    SendKey(edit, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(edit->selectionStart(), 3);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("__"));
    SendKey(edit, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(edit->selectionStart(), 6);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("____"));
    SendKey(edit, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(edit->selectionStart(), 3);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("__"));

    // No run: the key goes on to the control (Ctrl+Left moves the caret by a word there).
    edit->setText(QStringLiteral("abc def"));
    // In "abc def" with the caret at 7, the line edit's own Ctrl+Left stops at 4, the start of
    // "def", and selects nothing.
    edit->setCursorPosition(7);
    SendKey(edit, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(edit->cursorPosition(), 4);
    // Without Ctrl the arrows are the control's own.
    edit->setText(QStringLiteral("__"));
    edit->setCursorPosition(0);
    SendKey(edit, Qt::Key_Right, Qt::NoModifier);
    EXPECT_FALSE(edit->hasSelectedText());

    // The key goes to whichever widget holds focus once the combo has it; with the caret at 3 in
    // "__x", Ctrl+Left selects the "__" at 0 in the combo's line edit.
    combo->setFocus();
    combo->lineEdit()->setCursorPosition(3);
    SendKey(QApplication::focusWidget(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(combo->lineEdit()->selectedText(), QStringLiteral("__"));
}

TEST(TfAncModaleTest, WheelOnDateEditorMovesTheDate) {
    struct Case {
        int delta;
        int days;
    };
    // Each pair is a vertical wheel delta and the days the date moves: 120 and 199 move it back
    // one day, 400 back two, -120 forward one, -600 forward three.
    const Case cases[] = {{120, -1}, {400, -2}, {-120, 1}, {-400, 2}, {199, -1}, {-600, 3}};
    const QDate start(2026, 3, 1);
    for (const Case& c : cases) EXPECT_EQ(DateAfterWheel(start, c.delta), start.addDays(c.days)) << c.delta;

    test::EnsureApp();
    TfAncModale form;
    auto* date = new QDateEdit(start, &form);
    auto* other = new QLineEdit(&form);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(date);
    layout->addWidget(other);
    form.show();
    QApplication::setActiveWindow(&form);
    // Builds a wheel event at (5, 5) with no pixel delta and the given vertical angle delta, sent
    // straight to the target.
    auto wheel = [&](QWidget* target, int delta) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    // With focus on the date editor, +400 then -120 leaves it one day before the start; with focus
    // on the other field, the same wheel leaves the date where it was.
    date->setFocus();
    wheel(date, 400);
    EXPECT_EQ(date->date(), start.addDays(-2));
    wheel(date, -120);
    EXPECT_EQ(date->date(), start.addDays(-1));
    // The focus elsewhere: the wheel is left alone.
    other->setFocus();
    wheel(date, 120);
    EXPECT_EQ(date->date(), start.addDays(-1));
}

// The test program itself carries the build version, which is not empty; a file whose marker text
// has a non-numeric part, and a path that does not exist, both give the empty version.
TEST(VersionFichierTest, OwnProgramsCarryTheBuildVersionOthersNone) {
    test::EnsureApp();
    const FileVersion own = VersionFichier(QCoreApplication::applicationFilePath());
    EXPECT_EQ(own, BuildVersion());
    EXPECT_NE(own, FileVersion{});

    QTemporaryDir dir;
    const QString plain = dir.path() + QStringLiteral("/plain.bin");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x01" "FVDFILEVERSION=9.x.0.1\x01 no version here");
    file.close();
    EXPECT_EQ(VersionFichier(plain), FileVersion{});
    EXPECT_EQ(VersionFichier(dir.path() + QStringLiteral("/absent")), FileVersion{});
}

TEST(SystemMemoryTest, ParsesMeminfo) {
    struct Case {
        const char* szText;
        uint64_t total;
        int load;
    };
    // 16000000 kB total with 4000000 kB available gives a load of 75 percent; with no MemAvailable
    // line, or with more available than total, the load is 0; empty text gives 0 for both.
    const Case cases[] = {
        {"MemTotal:       16000000 kB\nMemFree:  1 kB\nMemAvailable:    4000000 kB\n", 16000000, 75},
        {"MemTotal: 1000 kB\n", 1000, 0},
        {"", 0, 0},
        {"MemTotal: 1000 kB\nMemAvailable: 5000 kB\n", 1000, 0},
    };
    for (const Case& c : cases) {
        const MemoryStatus status = ParseMeminfo(QString::fromUtf8(c.szText));
        EXPECT_EQ(status.totalKb, c.total) << c.szText;
        EXPECT_EQ(status.loadPercent, c.load) << c.szText;
    }
    // Reads the machine's own figures; only a nonzero total is required, since the load varies.
    EXPECT_GT(ReadMemoryStatus().totalKb, 0u);
}

}  // namespace
}  // namespace fvd
