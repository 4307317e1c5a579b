#include "mainwindow/InputLimit.h"

#include <QLineEdit>
#include <QValidator>
#include <algorithm>

namespace {
class TInputLimit : public QValidator {
public:
    TInputLimit(QLineEdit *Edit, int MaxLength, QString (*Clean)(const QString &))
        : QValidator(Edit), m_edit(Edit), m_maxLength(MaxLength), m_clean(Clean),
          m_before(Edit->text())
    {
        // Connected before any handler of the box, so m_before is current when they run.
        connect(Edit, &QLineEdit::textChanged, this,
                [this](const QString &Text) { m_before = Text; });
    }

    int maxLength() const { return m_maxLength; }

    State validate(QString &Input, int &Position) const override
    {
        // QLineEdit clears its undo history when the program sets the text, and records every
        // edit of the user (or of insert() and paste(), which act for the user) before asking the
        // validator. Read-only boxes have no undo at all, and no user edits either.
        if (!m_edit->isUndoAvailable() || (!m_clean && Input.size() <= m_maxLength))
            return Acceptable;
        const QString &Before = m_before;
        if (!m_clean && Input.size() <= Before.size())
            return Acceptable; // a deletion or a replacement that does not grow the text
        // The inserted part is what lies between the common start and the common end.
        qsizetype Start = 0;
        const qsizetype Shorter = std::min(Before.size(), Input.size());
        while (Start < Shorter && Before[Start] == Input[Start])
            ++Start;
        qsizetype End = 0;
        while (End < Shorter - Start &&
               Before[Before.size() - 1 - End] == Input[Input.size() - 1 - End])
            ++End;
        qsizetype Inserted = Input.size() - Start - End;
        if (m_clean && Inserted > 0) {
            const QString Cleaned = m_clean(Input.mid(Start, Inserted));
            if (Cleaned.isEmpty() && Input.size() - Inserted == Before.size())
                return Invalid;
            Input.replace(Start, Inserted, Cleaned);
            Inserted = Cleaned.size();
            Position = static_cast<int>(Start + Inserted);
        }
        if (Input.size() <= m_maxLength || Input.size() <= Before.size())
            return Acceptable;
        const qsizetype Kept = std::max<qsizetype>(0, m_maxLength - (Input.size() - Inserted));
        // Nothing of the edit left: QLineEdit takes it back, and no change is reported.
        if (Kept == 0 && Input.size() - Inserted == Before.size())
            return Invalid;
        Input.remove(Start + Kept, Inserted - Kept);
        Position = static_cast<int>(Start + Kept);
        return Acceptable;
    }

private:
    QLineEdit *m_edit;
    int m_maxLength;
    QString (*m_clean)(const QString &);
    QString m_before;
};
} // namespace

void LimitUserInput(QLineEdit *Edit, int MaxLength, QString (*Clean)(const QString &))
{
    Edit->setValidator(new TInputLimit(Edit, MaxLength, Clean));
}

int UserInputLimit(const QLineEdit *Edit)
{
    if (const auto *Limit = dynamic_cast<const TInputLimit *>(Edit->validator()))
        return Limit->maxLength();
    return Edit->maxLength();
}
