#include "platform/internal/FileManagerEntries.h"

#include "platform/FileManagerIntegration.h"
#include "platform/ThunarActions.h"
#include "platform/internal/EntryOwnership.h"

#include <QStringList>

namespace platform::internal {
namespace {

// plainMenuText drops the access-key mark: "&&" is a literal "&", "&x" marks x.
QString plainMenuText(const QString &Text)
{
    QString Result;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        if (Text[I] == u'&' && I + 1 < Text.size())
            ++I;
        Result += Text[I];
    }
    return Result;
}

// gtkMenuText turns the access-key mark into GTK's: "_" before the key, "__" for a literal "_".
QString gtkMenuText(const QString &Text)
{
    QString Result;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        if (Text[I] == u'&' && I + 1 < Text.size()) {
            ++I;
            if (Text[I] == u'&') {
                Result += u'&';
                continue;
            }
            Result += u'_';
        }
        Result += Text[I] == u'_' ? QStringLiteral("__") : QString(Text[I]);
    }
    return Result;
}

// description is the tooltip of the entries that have one, in the language of VerbText.
QString description(const QString &VerbText)
{
    return VerbText == kSwedishVerbText
               ? QStringLiteral("Beräkna och kontrollera filens SHA-1-kontrollsumma")
               : QStringLiteral("Compute and check the file's SHA-1 checksum");
}

// fileText joins Lines, each ended by a line break, in UTF-8.
QByteArray fileText(const QStringList &Lines)
{
    return (Lines.join(u'\n') + u'\n').toUtf8();
}

QString ownerComment()
{
    return QString::fromLatin1(kOwnerMarker);
}

// thunarCommand is the shell command of the Thunar action. Thunar expands every % code of the
// command, inside quotes or not, so a % of the program's path is doubled.
QString thunarCommand(const QString &ExecutablePath)
{
    QString Program = QString::fromUtf8(shellArgument(ExecutablePath.toUtf8()));
    Program.replace(u'%', QStringLiteral("%%"));
    return Program + QStringLiteral(" %f");
}

} // namespace

// A relative path would be looked up from whatever folder the file manager runs in. Control
// characters are refused because desktop entries may not hold them, escaped or not, and readers
// differ on what a line break inside a quoted Exec argument means.
bool canCarry(const QByteArray &ExecutablePath)
{
    if (!ExecutablePath.startsWith('/'))
        return false;
    for (const char C : ExecutablePath) {
        if (uchar(C) < 0x20 || uchar(C) == 0x7f)
            return false;
    }
    return true;
}

std::optional<QString> utf8Text(const QByteArray &Bytes)
{
    const QString Text = QString::fromUtf8(Bytes);
    if (Text.toUtf8() != Bytes)
        return std::nullopt;
    return Text;
}

QString keyFileValue(const QString &Value)
{
    QString Result;
    for (qsizetype I = 0; I < Value.size(); ++I) {
        const QChar C = Value[I];
        if (C == u'\\')
            Result += QStringLiteral("\\\\");
        else if (C == u'\n')
            Result += QStringLiteral("\\n");
        else if (C == u'\t')
            Result += QStringLiteral("\\t");
        else if (C == u'\r')
            Result += QStringLiteral("\\r");
        else if (C == u' ' && I == 0)
            Result += QStringLiteral("\\s"); // a leading blank would be trimmed
        else
            Result += C;
    }
    return Result;
}

// execArgument quotes one argument of an Exec command line: inside double quotes, a backslash
// goes before ", `, $ and \, and % is doubled so that no field code can come out of the path.
// KIO (KDE) and Nemo both turn %% back into % after their quote-aware pass and then split the line
// as GLib's and KDE's shell-like parsers do, so one quoting serves both.
QString execArgument(const QString &Argument)
{
    QString Result = QStringLiteral("\"");
    for (const QChar C : Argument) {
        if (C == u'"' || C == u'`' || C == u'$' || C == u'\\')
            Result += u'\\';
        else if (C == u'%')
            Result += u'%';
        Result += C;
    }
    return Result + u'"';
}

// shellArgument quotes bytes for /bin/sh: inside single quotes every byte stands for itself, so
// only the quote itself needs care.
QByteArray shellArgument(const QByteArray &Argument)
{
    QByteArray Quoted = Argument;
    Quoted.replace('\'', "'\\''");
    return '\'' + Quoted + '\'';
}

// The script's name is the verb text, which the program holds as text: its file name is UTF-8.
QByteArray scriptName(const QString &VerbText)
{
    return plainMenuText(VerbText).toUtf8();
}

QByteArray serviceMenu(const QString &VerbText, const QString &ExecutablePath)
{
    // KIO shows Name as it stands, an "&" too, and gives its menus access keys of its own. All
    // files but folders (all/allfiles; all/all would take folders too), and only when one is
    // chosen: with several, KIO would start the program once for each (KDE Frameworks 5.76 and
    // later read X-KDE-MaxNumberOfUrls; older ones offer the entry and start one per file).
    return fileText({
        ownerComment(),
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Service"),
        QStringLiteral("MimeType=all/allfiles;"),
        QStringLiteral("X-KDE-MaxNumberOfUrls=1"),
        QStringLiteral("Actions=SHA1;"),
        QString(),
        QStringLiteral("[Desktop Action SHA1]"),
        QStringLiteral("Name=") + keyFileValue(plainMenuText(VerbText)),
        QStringLiteral("Icon=kvsha1"),
        QStringLiteral("Exec=") +
            keyFileValue(execArgument(ExecutablePath) + QStringLiteral(" %f")),
    });
}

QByteArray nautilusScript(const QByteArray &ExecutablePath, const QByteArray &Variable)
{
    // GNOME Files and Caja run scripts in the folder they show and pass the chosen files by their
    // names relative to it, after expanding % codes in them as in a desktop entry's Exec line
    // ("100%f %u.txt" arrives as "100 .txt"). Variable holds the full paths unchanged, each
    // followed by a line break, for local files only; it is taken when it holds as many lines as
    // there are arguments, so that a name with a line break in it can never be cut into another
    // file's name, and else the argument made whole. The shell reads bytes, so the program's path
    // goes in as the kernel knows it, UTF-8 or not. Scripts are offered however many files are
    // chosen; with more than one, the program is told how many and given none of them, so that
    // it can say that it takes one file rather than quietly take the first.
    const QByteArray Program = shellArgument(ExecutablePath);
    const QList<QByteArray> Lines{
        "#!/bin/sh",
        kOwnerMarker,
        "if [ $# -gt 1 ]; then",
        QByteArray("\t") + kChosenFilesVariable + "=$# exec " + Program,
        "fi",
        "lf='",
        "'",
        "paths=$" + Variable,
        "lines=0 rest=$paths",
        "while case $rest in *\"$lf\"*) true ;; *) false ;; esac; do",
        "\trest=${rest#*\"$lf\"} lines=$((lines + 1))",
        "done",
        "if [ -n \"$1\" ] && [ -z \"$rest\" ] && [ \"$lines\" -eq $# ]; then",
        "\tset -- \"${paths%%\"$lf\"*}\"",
        "fi",
        "case $1 in",
        "'') exec " + Program + " ;;",
        "/*) exec " + Program + " \"$1\" ;;",
        "*) exec " + Program + " \"$PWD/$1\" ;;",
        "esac",
    };
    return Lines.join('\n') + '\n';
}

QByteArray nemoAction(const QString &VerbText, const QString &ExecutablePath)
{
    // Nemo's menus are GTK's, with "_" as the access-key mark, and it expands its % tokens in Name
    // too. %F is the chosen file's path (%f would be its display name); Quote=double puts it in
    // double quotes with " and \ escaped, so blanks in file names survive Nemo's splitting.
    // Extensions=nodirs offers the entry on every file but folders, where it can do nothing.
    QString Name = gtkMenuText(VerbText);
    Name.replace(u'%', QStringLiteral("%%"));
    return fileText({
        ownerComment(),
        QStringLiteral("[Nemo Action]"),
        QStringLiteral("Name=") + keyFileValue(Name),
        QStringLiteral("Icon-Name=kvsha1"),
        QStringLiteral("Exec=") +
            keyFileValue(execArgument(ExecutablePath) + QStringLiteral(" %F")),
        QStringLiteral("Selection=s"),
        QStringLiteral("Extensions=nodirs;"),
        QStringLiteral("Quote=double"),
    });
}

QByteArray fileManagerAction(const QString &VerbText, const QString &ExecutablePath)
{
    // PCManFM-Qt puts the value of each % code, quoted for the shell, in place of the code, %%
    // becoming %, and then splits the line as GLib's shell-like parser does: the quoting of the
    // desktop entries serves here too. It expands the codes in Name and Tooltip as well. Name
    // carries no access key: a Qt reader would take "&" for the mark, and a GTK reader show it.
    QString Name = plainMenuText(VerbText);
    Name.replace(u'%', QStringLiteral("%%"));
    QString Tooltip = description(VerbText);
    Tooltip.replace(u'%', QStringLiteral("%%"));
    return fileText({
        ownerComment(),
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Action"),
        QStringLiteral("Name=") + keyFileValue(Name),
        QStringLiteral("Tooltip=") + keyFileValue(Tooltip),
        QStringLiteral("Icon=kvsha1"),
        QStringLiteral("Profiles=file;"),
        QString(),
        QStringLiteral("[X-Action-Profile file]"),
        QStringLiteral("Exec=") +
            keyFileValue(execArgument(ExecutablePath) + QStringLiteral(" %f")),
        QStringLiteral("MimeTypes=all/allfiles;"),
        // "=1": exactly one chosen file. With several, the program would be started once for each.
        QStringLiteral("SelectionCount==1"),
    });
}

std::optional<QByteArray> thunarEntry(const QString &VerbText, const QString &ExecutablePath)
{
    return thunarAction(gtkMenuText(VerbText), description(VerbText),
                        thunarCommand(ExecutablePath));
}

} // namespace platform::internal
