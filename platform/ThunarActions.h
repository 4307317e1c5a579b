// The program's custom action in Thunar's list of custom actions (Thunar/uca.xml in the user's
// configuration folder). Unlike the other file managers' entries, that list is one file which the
// user's own actions share, so the program never writes it anew: it edits the text, adding,
// replacing or removing its own <action> element alone, and every other byte stays where it was.
// Thunar rewrites the list itself whenever the user edits an action in its dialog, keeping only
// the elements it knows; so the program's action is known by two things that survive that, its
// <unique-id> and a marker comment at the end of its <command>, and not by an XML comment. The
// same marker says when the program began the list, for a user who had none: removing the action
// then removes the list too, as long as nothing else changed, and the folders made for it.
//
// Thunar runs an action's command with /bin/sh -c after putting the chosen file's path, quoted
// for the shell, in place of %f; "%%" stands for "%".

#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// kThunarActionId is the <unique-id> of the program's action.
inline const QString kThunarActionId = QStringLiteral("io.github.kvsha1.KVSHA1");

// kEmptyThunarActions is a list that holds no action: what the program starts from when neither
// the user nor the system has one.
inline const QByteArray kEmptyThunarActions =
    QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n");

// thunarAction returns the program's <action> element, offered as Name (GTK's "_" marks the access
// key) with Description as its tooltip, for one chosen file of any type but a folder; Command is
// the shell command with %f where the file goes, and the marker is added to its end. Nothing when
// the element would not read back as these very texts (a character that XML cannot hold).
std::optional<QByteArray> thunarAction(const QString &Name, const QString &Description,
                                       const QString &Command);

// ThunarEdit is what an edit of a list made of it.
struct ThunarEdit {
    // The list is UTF-8 (after an optional byte-order mark), well-formed XML, declares no entity
    // and refers to none but XML's own, and has <actions> as its root. A document type
    // declaration without entities, as Debian's system list has, is passed by as Thunar does.
    // When not, nothing else is set.
    bool wellFormed = false;
    // An action with the program's id but without its marker was left as it was: someone else's.
    bool foreign = false;
    // The edited list, or nothing when it stays as it was.
    std::optional<QByteArray> text;
    // Set by withoutThunarAction when a program's action that it took out said that the program
    // began the list: how many folders, at the end of the list's path, were made for it.
    std::optional<int> began;
};

// withThunarAction puts Action (from thunarAction) into List, the bytes of a uca.xml: in place of
// the program's first action, whose other copies go, or else as the last action, on a line of its
// own. The list is left as it was when it holds someone else's action under the program's id.
// Began is given when the program begins the list now, for a user who had none, with the count of
// folders made for it; the action then says so. An action that replaces one of the program's
// that said so says so too.
ThunarEdit withThunarAction(const QByteArray &List, const QByteArray &Action,
                            std::optional<int> Began = std::nullopt);

// sameThunarActions tells whether List holds Original's actions, in Original's order, as Thunar
// writes them back; the layout, comments and a document type do not count. Thunar writes its list
// anew when it reads one with an action that lacks a <unique-id>, as Debian's system list is, so
// at its first start after the program began a list from that one: each action gets an id of its
// own, keeps the name and description of the language that Thunar runs in, and gains an empty
// <submenu> and <range>. False when either is not a list of actions.
bool sameThunarActions(const QByteArray &List, const QByteArray &Original);

// withoutThunarAction takes every action of the program out of List with the line break that
// follows it, so that adding and then removing the action gives back the list byte for byte.
ThunarEdit withoutThunarAction(const QByteArray &List);

} // namespace platform
