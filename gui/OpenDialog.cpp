#include "gui/OpenDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

TOpenDialog::TOpenDialog(QWidget *Owner) : QObject(Owner), m_owner(Owner) {}

QString TOpenDialog::QtNameFilter(const QString &Filter)
{
    const QString Description = Filter.section(u'|', 0, 0);
    QStringList Patterns = Filter.section(u'|', 1, 1).split(u';', Qt::SkipEmptyParts);
    for (QString &Pattern : Patterns) {
        Pattern = Pattern.trimmed();
        // Unlike the Windows pattern it stands for, "*.*" would pass only names with a dot.
        if (Pattern == u"*.*")
            Pattern = QStringLiteral("*");
    }
    if (Patterns.isEmpty())
        Patterns << QStringLiteral("*");
    // QFileDialog takes the patterns from the last parentheses and, with HideNameFilterDetails,
    // shows only what comes before them: the description, parentheses and all.
    return QStringLiteral("%1 (%2)").arg(Description, Patterns.join(u' '));
}

bool TOpenDialog::execute()
{
    QPointer<QFileDialog> Dialog = new QFileDialog(m_owner, m_title);
    // Any name is taken, as typed: Calculate tells the user when it names no file.
    Dialog->setFileMode(QFileDialog::AnyFile);
    Dialog->setAcceptMode(QFileDialog::AcceptOpen);
    Dialog->setOption(QFileDialog::HideNameFilterDetails);
    Dialog->setNameFilter(QtNameFilter(m_filter));
    if (!m_fileName.isEmpty()) {
        const QFileInfo Info(m_fileName);
        Dialog->setDirectory(Info.absolutePath());
        Dialog->selectFile(Info.fileName());
    }
    const bool Chosen =
        Dialog->exec() == QDialog::Accepted && Dialog && !Dialog->selectedFiles().isEmpty();
    if (Chosen)
        m_fileName = Dialog->selectedFiles().constFirst();
    delete Dialog;
    return Chosen;
}
