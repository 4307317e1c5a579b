// TOpenDialog: the form's open-file dialog as a component. It holds the title, the filter and the
// chosen file name, and builds the QFileDialog only while it is shown: a QFileDialog takes a good
// part of a second to build and saves its state into Qt's settings file when destroyed, and most
// runs of the program never browse.

#pragma once

#include <QObject>
#include <QString>

class QWidget;

class TOpenDialog : public QObject {
public:
    explicit TOpenDialog(QWidget *Owner);

    QString title() const { return m_title; }
    void setTitle(const QString &Title) { m_title = Title; }

    // The filter is "Description|Pattern", one entry, as in "Alla filer (*.*)|*.*". The
    // description is shown as it is; the pattern "*.*" means every file, names without a dot
    // included.
    QString filter() const { return m_filter; }
    void setFilter(const QString &Filter) { m_filter = Filter; }

    QString fileName() const { return m_fileName; }
    void setFileName(const QString &FileName) { m_fileName = FileName; }

    // execute shows the dialog modally over the owner, starting at fileName() when one is set.
    // True when the user chose a file, which is then in fileName(); false leaves fileName() as it
    // was.
    bool execute();

    // QtNameFilter turns a filter of the form above into a QFileDialog name filter that shows the
    // description and matches with the patterns.
    static QString QtNameFilter(const QString &Filter);

private:
    QWidget *m_owner;
    QString m_title;
    QString m_filter;
    QString m_fileName;
};
