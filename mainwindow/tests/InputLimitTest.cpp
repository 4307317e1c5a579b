/*
 * Puts a real line edit under a 40-character limit and checks which text remains after simulated
 * typing, after pasting and after setText calls. Each test row gets a fresh box from init, which
 * cleanup destroys, so no text or cursor position carries over. Keys and pastes are held to the
 * limit, while text set by the program passes it whole.
 */
#include "mainwindow/InputLimit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {
const QString kDigest = "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709";
}

class InputLimitTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_box = std::make_unique<QLineEdit>();
        LimitUserInput(m_box.get(), 40);
        m_box->show();
        // When this check fails, Qt Test doesn't run the test function for that row.
        QVERIFY(QTest::qWaitForWindowActive(m_box.get()));
    }
    void cleanup() { m_box.reset(); }

    void typing()
    {
        // The keys arrive one by one, so the last five of the 45 meet a full box.
        QTest::keyClicks(m_box.get(), QString(45, u'A'));
        QCOMPARE(m_box->text(), QString(40, u'A'));
    }

    // What is already in the box stays; only the pasted text is shortened, at its end.
    void pasting_data()
    {
        QTest::addColumn<QString>("before");
        // Also the start of the selection, which runs "selected" characters to the right.
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursorAfter");
        const QString Line = kDigest + "  /tmp/file.iso";
        QTest::newRow("sha1sum line into an empty box") << "" << 0 << 0 << Line << kDigest << 40;
        QTest::newRow("fits") << "abc" << 3 << 0 << "def"
                              << "abcdef" << 6;
        // 30 characters leave room for 10 of the 16 pasted, so the cursor goes from 10 to 20.
        QTest::newRow("into the middle")
            << QString(30, u'x') << 10 << 0 << "0123456789ABCDEF"
            << QString(10, u'x') + "0123456789" + QString(20, u'x') << 20;
        // Replacing 10 of the 40 characters frees room for 10: 5 + 10 + 25 is 40 again, with the
        // cursor at 15.
        QTest::newRow("over a selection")
            << QString(40, u'x') << 5 << 10 << "0123456789ABCDEF"
            << QString(5, u'x') + "0123456789" + QString(25, u'x') << 15;
        QTest::newRow("repeated characters")
            << QString(38, u'a') << 38 << 0 << "aaaa" << QString(40, u'a') << 40;
    }
    void pasting()
    {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(int, selected);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QFETCH(int, cursorAfter);
        m_box->setText(before);
        m_box->setSelection(cursor, selected);
        // Moving the cursor would clear a selection that the paste has to replace.
        if (!selected)
            m_box->setCursorPosition(cursor);
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(m_box.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_box->text(), after);
        QCOMPARE(m_box->cursorPosition(), cursorAfter);
    }

    void programTextIsNeverCut()
    {
        // The digest with its line break and word is 46 characters long.
        const QString Long = kDigest + "\r\nmore";
        m_box->setText(Long);
        QCOMPARE(m_box->text(), Long);
        m_box->setReadOnly(true);
        m_box->setText(Long + Long);
        QCOMPARE(m_box->text(), Long + Long);
    }

    // Over the limit through the program, the user may shorten the text but not lengthen it, and
    // a refused key reports no change.
    void overLongTextTakesNothingMore()
    {
        const QString Long(44, u'z');
        m_box->setText(Long);
        m_box->end(false);
        // Created after setText, so only changes made by keys count.
        QSignalSpy Changes(m_box.get(), &QLineEdit::textChanged);
        QTest::keyClick(m_box.get(), Qt::Key_A);
        QCOMPARE(m_box->text(), Long);
        QCOMPARE(Changes.count(), 0);
        QTest::keyClick(m_box.get(), Qt::Key_Backspace);
        QCOMPARE(m_box->text(), QString(43, u'z'));
        QCOMPARE(Changes.count(), 1);
        // 43 characters are still over 40, so the deletion has made no room.
        QTest::keyClick(m_box.get(), Qt::Key_A);
        QCOMPARE(m_box->text(), QString(43, u'z'));
        // Back under the limit, typing works again up to it.
        m_box->setText("short");
        m_box->end(false);
        QTest::keyClicks(m_box.get(), "er");
        QCOMPARE(m_box->text(), "shorter");
    }

private:
    std::unique_ptr<QLineEdit> m_box;
};

QTEST_MAIN(InputLimitTest)
#include "InputLimitTest.moc"
