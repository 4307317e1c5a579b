/*
 * Equal text returns early, so the NameChanged event goes out only after a real change.
 */
#include "gui/Accessibility.h"

#include <QAccessible>
#include <QLabel>

void SetAnnouncedText(QLabel *Label, const QString &Text)
{
    if (Label->text() == Text)
        return;
    Label->setText(Text);
    QAccessibleEvent Changed(Label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&Changed);
}
