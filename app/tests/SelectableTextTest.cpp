// A path shown so that it wraps after its folders copies as the path itself, however the user
// copies it: Ctrl+C on a whole or partial selection, or the context menu's "Copier".
#include "app/SelectableText.h"

#include "app/tests/TestApp.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace fvd {
namespace {

const QString kPath = QStringLiteral("/home/dupont/Mes documents personnels/Comptes de la famille/Archives/Budget.fvd");

// Opens the label's context menu and chooses the entry whose text starts with `entry`.
void ChooseInContextMenu(SelectableText& label, const QString& entry) {
    QTimer::singleShot(0, [entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions())
            if (QString(action->text()).remove(u'&').startsWith(entry)) action->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2), label.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&label, &event);
}

TEST(SelectableTextTest, CopiesGiveThePathWithoutItsWrappingPoints) {
    test::EnsureApp();
    SelectableText label;
    label.setWordWrap(true);
    label.SetPath(kPath);
    label.setFixedWidth(160);  // wraps over several lines
    label.show();
    ASSERT_NE(label.text(), kPath) << "shown with places to wrap";
    EXPECT_EQ(label.toolTip(), kPath);
    EXPECT_TRUE(label.textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(label.textInteractionFlags() & Qt::TextSelectableByKeyboard);
    QClipboard* clipboard = QGuiApplication::clipboard();

    struct Case {
        const char* szHow;
        std::function<void()> copy;
        QString expected;
    };
    const int budget = int(label.text().indexOf(QStringLiteral("Archives")));
    const Case cases[] = {
        {"Ctrl+A, Ctrl+C",
         [&] {
             QTest::keyClick(&label, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
         },
         kPath},
        {"part of it, Ctrl+C",
         [&] {
             label.setSelection(budget, int(label.text().size()) - budget);
             QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
         },
         QStringLiteral("Archives/Budget.fvd")},
        {"context menu, all then Copier",
         [&] {
             label.setSelection(0, 0);
             ChooseInContextMenu(label, QStringLiteral("Tout sélectionner"));
             ChooseInContextMenu(label, QStringLiteral("Copier"));
         },
         kPath},
    };
    for (const Case& c : cases) {
        clipboard->clear();
        label.setFocus();
        c.copy();
        EXPECT_EQ(clipboard->text(), c.expected) << c.szHow;
    }
}

}  // namespace
}  // namespace fvd
