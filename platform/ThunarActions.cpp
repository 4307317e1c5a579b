#include "platform/ThunarActions.h"

#include <QList>
#include <QMultiMap>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>

namespace platform {
namespace {

// The marker ends the command of the program's action. To the shell it is a comment, so the
// command runs as if it were not there; Thunar keeps it whenever it rewrites the list. It is
// kMarkerStem followed by "." or, in a list that the program began, by kBeganMiddle, the count of
// folders made for the list and kBeganEnd.
const QString kMarkerStem = QStringLiteral(
    "# KV-SHA1's context-menu entry: its remove-integration command deletes this action");
const QString kBeganMiddle =
    QStringLiteral(", and this list, begun for it, if nothing else changed (folders made for it: ");
const QString kBeganEnd = QStringLiteral(").");
// kMostFoldersMade bounds the count: no list lies deeper below a folder that exists.
constexpr int kMostFoldersMade = 64;

QString markerFor(std::optional<int> Began)
{
    if (!Began)
        return kMarkerStem + u'.';
    return kMarkerStem + kBeganMiddle + QString::number(*Began) + kBeganEnd;
}

// Marker is what the end of an action's command says.
struct Marker {
    bool found = false;       // the command ends with the program's marker
    std::optional<int> began; // the program began the list, making this many folders for it
};

Marker markerOf(const QString &Command)
{
    const qsizetype At = Command.lastIndexOf(u' ' + kMarkerStem);
    if (At < 0)
        return {};
    const QStringView Tail = QStringView(Command).mid(At + 1 + kMarkerStem.size());
    if (Tail == u".")
        return {true, std::nullopt};
    if (!Tail.startsWith(kBeganMiddle) || !Tail.endsWith(kBeganEnd))
        return {};
    const QStringView Digits =
        Tail.mid(kBeganMiddle.size(), Tail.size() - kBeganMiddle.size() - kBeganEnd.size());
    bool Number = false;
    const int Count = Digits.toInt(&Number);
    // Only as the program writes it: no sign, no blank, no leading zero.
    if (!Number || Count < 0 || Count > kMostFoldersMade || Digits != QString::number(Count))
        return {};
    return {true, Count};
}

const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// ListText is a list as text: its byte-order mark, if any, kept apart, since decoding drops it.
struct ListText {
    QByteArray mark;
    QString text;
};

// decoded returns List as text when the text gives back exactly the same bytes, so that an edit
// of the text changes no byte outside the edit. Thunar reads nothing but UTF-8 either.
std::optional<ListText> decoded(const QByteArray &List)
{
    ListText Result;
    if (List.startsWith(kByteOrderMark))
        Result.mark = kByteOrderMark;
    const QByteArray Rest = List.mid(Result.mark.size());
    Result.text = QString::fromUtf8(Rest);
    if (Result.text.toUtf8() != Rest)
        return std::nullopt;
    return Result;
}

// ActionSpan is where one <action> element stands in the text, [start, end), with what Thunar
// would take for its id and its command (the last of each, as Thunar reads them), and the text of
// every element in it by the element's name, in the order of the text (a name's or a description's
// language left out).
struct ActionSpan {
    qsizetype start = 0;
    qsizetype end = 0;
    QString id;
    QString command;
    QMultiMap<QString, QString> fields;
};

struct ListLayout {
    QList<ActionSpan> actions;
    qsizetype rootTagEnd = 0; // just after the root's start tag
    qsizetype closingTag = 0; // where the root's end tag starts
    bool selfClosed = false;  // the root is written <actions/>
};

// withoutDeclaration returns Text with its XML declaration, if any, blanked out. Thunar writes its
// own as <?xml encoding="UTF-8" version="1.0"?>, in an order that XML does not allow, and GLib's
// parser, which Thunar reads with, passes every declaration by; the text is UTF-8 whatever one
// says. Blanks keep every offset where it was.
QString withoutDeclaration(const QString &Text)
{
    qsizetype Start = 0;
    while (Start < Text.size() && Text[Start].isSpace())
        ++Start;
    if (!QStringView(Text).mid(Start).startsWith(u"<?xml") || Start + 5 == Text.size() ||
        !Text[Start + 5].isSpace())
        return Text;
    const qsizetype End = Text.indexOf(u"?>", Start);
    if (End < 0)
        return Text;
    QString Blanked = Text;
    Blanked.replace(Start, End + 2 - Start, QString(End + 2 - Start, u' '));
    return Blanked;
}

// layoutOf reads Text as XML and finds the actions in it, or returns nothing when Text is not a
// list of actions as Thunar reads it.
//
// The reader tells the offset just past each token it has read; just past a start or end tag
// that offset is exact, and since no tag holds a "<" other than its first character (an
// attribute value may not), the tag begins at the last "<" before its end.
std::optional<ListLayout> layoutOf(const QString &Text)
{
    QXmlStreamReader Reader(withoutDeclaration(Text));
    Reader.setNamespaceProcessing(false);
    ListLayout Layout;
    int Depth = 0;
    std::optional<ActionSpan> Action;
    QString *Field = nullptr;
    QString FieldName;
    QString FieldText;
    while (!Reader.atEnd()) {
        const QXmlStreamReader::TokenType Token = Reader.readNext();
        const qsizetype Offset = qsizetype(Reader.characterOffset());
        switch (Token) {
        case QXmlStreamReader::DTD:
            // GLib's parser passes the declaration by unread. An entity that it declares would
            // make this reader see text that Thunar does not, so a list that declares one, even a
            // parameter entity, is refused.
            if (Reader.text().contains(u"<!ENTITY") || !Reader.entityDeclarations().isEmpty())
                return std::nullopt;
            break;
        case QXmlStreamReader::EntityReference:
            // One that this reader could not resolve, which Thunar cannot either.
            return std::nullopt;
        case QXmlStreamReader::StartElement:
            ++Depth;
            if (Depth == 1) {
                if (Reader.name() != u"actions")
                    return std::nullopt;
                Layout.rootTagEnd = Offset;
            } else if (Depth == 2 && Reader.name() == u"action") {
                Action = ActionSpan{Text.lastIndexOf(u'<', Offset - 1), 0, {}, {}, {}};
            } else if (Depth == 3 && Action) {
                Field = Reader.name() == u"unique-id" ? &Action->id
                        : Reader.name() == u"command" ? &Action->command
                                                      : nullptr;
                if (Field)
                    Field->clear();
                FieldName = Reader.name().toString();
                FieldText.clear();
            }
            break;
        case QXmlStreamReader::Characters:
            if (Depth == 3 && Action) {
                FieldText += Reader.text();
                if (Field)
                    *Field += Reader.text();
            }
            break;
        case QXmlStreamReader::EndElement:
            if (Depth == 3) {
                if (Action)
                    Action->fields.insert(FieldName, FieldText);
                Field = nullptr;
            } else if (Depth == 2 && Action) {
                Action->end = Offset;
                Layout.actions << *Action;
                Action.reset();
            } else if (Depth == 1) {
                Layout.closingTag = Text.lastIndexOf(u'<', Offset - 1);
                Layout.selfClosed = Offset == Layout.rootTagEnd;
            }
            --Depth;
            break;
        default:
            break;
        }
    }
    if (Reader.hasError())
        return std::nullopt;
    return Layout;
}

bool isProgram(const ActionSpan &Action)
{
    return Action.id == kThunarActionId && markerOf(Action.command).found;
}

bool isForeign(const ActionSpan &Action)
{
    return Action.id == kThunarActionId && !isProgram(Action);
}

bool isBlank(QStringView Text)
{
    for (const QChar C : Text) {
        if (C != u' ' && C != u'\t')
            return false;
    }
    return true;
}

// removeWithItsLine takes [Start, End) out of Text, and with it the line break after it and the
// blanks before it on its line when it fills a line of its own.
void removeWithItsLine(QString &Text, qsizetype Start, qsizetype End)
{
    if (End < Text.size() && Text[End] == u'\n') {
        ++End;
        // Start > 0: the root's start tag comes first.
        const qsizetype LineStart = Text.lastIndexOf(u'\n', Start - 1) + 1;
        if (isBlank(QStringView(Text).mid(LineStart, Start - LineStart)))
            Start = LineStart;
    }
    Text.remove(Start, End - Start);
}

QString xmlText(const QString &Text)
{
    QString Result = Text;
    return Result.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

// withMarker returns Element, an action from thunarAction, with the marker that Began calls for.
QString withMarker(const QString &Element, std::optional<int> Began)
{
    if (!Began)
        return Element;
    QString Result = Element;
    const QString Closing = QStringLiteral("</command>");
    return Result.replace(xmlText(markerFor(std::nullopt)) + Closing,
                          xmlText(markerFor(Began)) + Closing);
}

// textsAmong tells whether each text of Rewritten's Element elements is one of Original's, and
// Rewritten has one when Original has one.
bool textsAmong(const ActionSpan &Rewritten, const ActionSpan &Original, const QString &Element)
{
    const QStringList Texts = Rewritten.fields.values(Element);
    const QStringList Known = Original.fields.values(Element);
    if (Texts.isEmpty() != Known.isEmpty())
        return false;
    return std::all_of(Texts.begin(), Texts.end(),
                       [&](const QString &Text) { return Known.contains(Text); });
}

// keptByThunar is what Thunar writes back of an action unchanged: all but its id, its name and
// description (one language's is kept) and the empty <submenu> and <range> that it adds.
QMultiMap<QString, QString> keptByThunar(const ActionSpan &Action)
{
    QMultiMap<QString, QString> Kept = Action.fields;
    for (const QString &Element :
         {QStringLiteral("unique-id"), QStringLiteral("name"), QStringLiteral("description")})
        Kept.remove(Element);
    for (const QString &Element : {QStringLiteral("submenu"), QStringLiteral("range")})
        Kept.remove(Element, QString());
    return Kept;
}

bool rewrittenAs(const ActionSpan &Original, const ActionSpan &Rewritten)
{
    return (Original.id.isEmpty() || Rewritten.id == Original.id) &&
           textsAmong(Rewritten, Original, QStringLiteral("name")) &&
           textsAmong(Rewritten, Original, QStringLiteral("description")) &&
           keptByThunar(Rewritten) == keptByThunar(Original);
}

std::optional<ListLayout> layoutOfList(const QByteArray &List)
{
    const std::optional<ListText> Decoded = decoded(List);
    return Decoded ? layoutOf(Decoded->text) : std::nullopt;
}

// edited returns the edit of Decoded that ended as Text.
ThunarEdit edited(const ListText &Decoded, const QString &Text, bool Foreign)
{
    ThunarEdit Edit;
    Edit.wellFormed = true;
    Edit.foreign = Foreign;
    if (Text != Decoded.text)
        Edit.text = Decoded.mark + Text.toUtf8();
    return Edit;
}

} // namespace

std::optional<QByteArray> thunarAction(const QString &Name, const QString &Description,
                                       const QString &Command)
{
    // The layout of Thunar's own writer, so that the action looks like any other in the file. No
    // <directories/>: the program digests files.
    const QString Marked = Command + u' ' + markerFor(std::nullopt);
    const QString Element =
        QStringLiteral("<action>\n"
                       "\t<icon>kvsha1</icon>\n"
                       "\t<name>%1</name>\n"
                       "\t<unique-id>%2</unique-id>\n"
                       "\t<command>%3</command>\n"
                       "\t<description>%4</description>\n"
                       "\t<patterns>*</patterns>\n"
                       "\t<audio-files/>\n"
                       "\t<image-files/>\n"
                       "\t<other-files/>\n"
                       "\t<text-files/>\n"
                       "\t<video-files/>\n"
                       "</action>")
            .arg(xmlText(Name), xmlText(kThunarActionId), xmlText(Marked), xmlText(Description));
    const std::optional<ListLayout> Layout =
        layoutOf(QStringLiteral("<actions>") + Element + QStringLiteral("</actions>"));
    if (!Layout || Layout->actions.size() != 1 || !isProgram(Layout->actions[0]) ||
        Layout->actions[0].command != Marked)
        return std::nullopt;
    return Element.toUtf8();
}

ThunarEdit withThunarAction(const QByteArray &List, const QByteArray &Action,
                            std::optional<int> Began)
{
    const std::optional<ListText> Decoded = decoded(List);
    const std::optional<ListLayout> Layout =
        Decoded ? layoutOf(Decoded->text) : std::optional<ListLayout>();
    if (!Layout)
        return {};
    QList<ActionSpan> Ours;
    for (const ActionSpan &Each : Layout->actions) {
        if (isForeign(Each))
            return edited(*Decoded, Decoded->text, true);
        if (isProgram(Each))
            Ours << Each;
    }

    QString Text = Decoded->text;
    for (qsizetype I = 0; I < Ours.size() && !Began; ++I)
        Began = markerOf(Ours[I].command).began;
    const QString New = withMarker(QString::fromUtf8(Action), Began);
    if (!Ours.isEmpty()) {
        // From the end, so that the places found before stay right.
        for (qsizetype I = Ours.size() - 1; I > 0; --I)
            removeWithItsLine(Text, Ours[I].start, Ours[I].end);
        Text.replace(Ours[0].start, Ours[0].end - Ours[0].start, New);
    } else if (Layout->selfClosed) {
        Text.replace(Layout->rootTagEnd - 2, 2,
                     QStringLiteral(">\n") + New + QStringLiteral("\n</actions>"));
    } else {
        // On a line of its own before the end tag, which keeps its indentation.
        qsizetype At = Layout->closingTag;
        const qsizetype LineStart = Text.lastIndexOf(u'\n', At - 1) + 1;
        if (LineStart >= Layout->rootTagEnd &&
            isBlank(QStringView(Text).mid(LineStart, At - LineStart)))
            At = LineStart;
        Text.insert(At, New + u'\n');
    }
    return edited(*Decoded, Text, false);
}

bool sameThunarActions(const QByteArray &List, const QByteArray &Original)
{
    const std::optional<ListLayout> Layout = layoutOfList(List);
    const std::optional<ListLayout> Before = layoutOfList(Original);
    if (!Layout || !Before || Layout->actions.size() != Before->actions.size())
        return false;
    for (qsizetype I = 0; I < Layout->actions.size(); ++I) {
        if (!rewrittenAs(Before->actions[I], Layout->actions[I]))
            return false;
    }
    return true;
}

ThunarEdit withoutThunarAction(const QByteArray &List)
{
    const std::optional<ListText> Decoded = decoded(List);
    const std::optional<ListLayout> Layout =
        Decoded ? layoutOf(Decoded->text) : std::optional<ListLayout>();
    if (!Layout)
        return {};
    QString Text = Decoded->text;
    bool Foreign = false;
    std::optional<int> Began;
    for (qsizetype I = Layout->actions.size() - 1; I >= 0; --I) {
        const ActionSpan &Each = Layout->actions[I];
        Foreign = Foreign || isForeign(Each);
        if (!isProgram(Each))
            continue;
        if (const std::optional<int> Said = markerOf(Each.command).began)
            Began = Said;
        removeWithItsLine(Text, Each.start, Each.end);
    }
    ThunarEdit Edit = edited(*Decoded, Text, Foreign);
    Edit.began = Began;
    return Edit;
}

} // namespace platform
