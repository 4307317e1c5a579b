// Qt's own texts (the buttons of the message boxes, the open dialog, the context menus of the edit
// boxes) in the language that the program speaks.
//
// They come from two catalogs: Qt's, from the system's Qt translations, and the program's own
// small one, compiled in, for the texts that the system's catalog lacks (Qt 6 takes the message
// boxes' buttons from the platform theme, which Debian's Swedish catalog does not cover).

#pragma once

#include <QString>

// QtTranslationsFolder is where the system keeps Qt's translations.
QString QtTranslationsFolder();

// InstallQtTranslations makes Qt's texts follow the language of the moment (IsSwedish): in Swedish
// it installs both catalogs, looking for Qt's in Folder; in English it removes them, whatever the
// locale, since Qt's texts are English without a catalog. A catalog that is missing or unreadable
// is skipped without a word, and those texts stay English. Call it again after the language has
// changed; it needs the application object, which owns the catalogs.
void InstallQtTranslations(const QString &Folder = QtTranslationsFolder());
