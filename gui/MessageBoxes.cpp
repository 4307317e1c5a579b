/*
 * Settles the caption and wording of a box, then passes the request to ShowBox, the single place
 * where a box is shown or answered. ShowBox first checks for a live QApplication, then prefers the
 * handler held by Handler, and otherwise runs a modal QMessageBox until it closes. That handler is
 * the one piece of shared state, and SetMessageBoxHandler swaps it.
 */
#include "gui/MessageBoxes.h"

#include "gui/Kitbox.h"
#include "gui/MessageBoxesTestHook.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace {
// A function-local static is built on first use, so a handler can be set whatever order static
// objects elsewhere start in; the reference lets SetMessageBoxHandler replace it in place.
MessageBoxHandler &Handler()
{
    static MessageBoxHandler Current;
    return Current;
}

QString CaptionOrDefault(const QString &Caption, const QString &Swedish, const QString &English)
{
    // The default is settled on every call, as every bilingual text is, even when unused.
    const QString Default = IIf(IsSwedish(), Swedish, English);
    return Caption.isEmpty() ? Default : Caption;
}

QMessageBox::StandardButton ShowBox(QWidget *Owner, QMessageBox::Icon Icon, const QString &Text,
                                    const QString &Caption, QMessageBox::StandardButtons Buttons,
                                    QMessageBox::StandardButton DefaultButton)
{
    // The cast also fails for a null instance or a plain QCoreApplication, under which no widget
    // may be created. NoButton differs from Yes, so AskConfirmation reads it as a refusal.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) ||
        QCoreApplication::closingDown())
        return QMessageBox::NoButton;
    // The fields follow the order of MessageBoxRequest, caption before text, the reverse of
    // ShowBox's parameters; both are QString, so a swap would compile unnoticed.
    if (const MessageBoxHandler &StandIn = Handler())
        return StandIn({Owner, Icon, Caption, Text, Buttons, DefaultButton});
    QMessageBox Box(Icon, Caption, Text, Buttons, Owner);
    Box.setTextFormat(Qt::PlainText);
    Box.setDefaultButton(DefaultButton);
    return static_cast<QMessageBox::StandardButton>(Box.exec());
}
} // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler NewHandler)
{
    return std::exchange(Handler(), std::move(NewHandler));
}

void ShowInformation(QWidget *Owner, const QString &Text, const QString &Caption)
{
    ShowBox(Owner, QMessageBox::Information, Text,
            CaptionOrDefault(Caption, QStringLiteral("Information"), QStringLiteral("Information")),
            QMessageBox::Ok, QMessageBox::Ok);
}

void ShowError(QWidget *Owner, const QString &Text, const QString &Caption)
{
    ShowBox(Owner, QMessageBox::Critical, Text,
            CaptionOrDefault(Caption, QStringLiteral("Fel"), QStringLiteral("Error")),
            QMessageBox::Ok, QMessageBox::Ok);
}

void ShowAbout(QWidget *Owner, const QString &Text, const QString &Caption)
{
    ShowBox(Owner, QMessageBox::Information, Text,
            CaptionOrDefault(Caption, QStringLiteral("Om..."), QStringLiteral("About...")),
            QMessageBox::Ok, QMessageBox::Ok);
}

bool AskConfirmation(QWidget *Owner, const QString &Text, const QString &Caption)
{
    const QString FinalCaption =
        CaptionOrDefault(Caption, QStringLiteral("Bekräfta"), QStringLiteral("Confirm"));
    const QString DefaultText =
        IIf(IsSwedish(), QStringLiteral("Fortsätta?"), QStringLiteral("Continue?"));
    const QString FinalText = Text.isEmpty() ? DefaultText : Text;
    return ShowBox(Owner, QMessageBox::Question, FinalText, FinalCaption,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}
