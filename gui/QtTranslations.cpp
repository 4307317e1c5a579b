#include "gui/QtTranslations.h"

#include "gui/Kitbox.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {
// The installed catalogs. They belong to the application object, so a new application object
// (each test program may make its own) starts without any.
QPointer<QTranslator> QtCatalog;
QPointer<QTranslator> OwnCatalog;

void Remove(QPointer<QTranslator> &Catalog)
{
    if (Catalog) {
        QCoreApplication::removeTranslator(Catalog);
        delete Catalog;
    }
}

void Install(QPointer<QTranslator> &Catalog, const QString &Name, const QString &Folder)
{
    auto *Loaded = new QTranslator(QCoreApplication::instance());
    if (!Loaded->load(Name, Folder)) {
        delete Loaded;
        return;
    }
    QCoreApplication::installTranslator(Loaded);
    Catalog = Loaded;
}
} // namespace

QString QtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void InstallQtTranslations(const QString &Folder)
{
    if (!QCoreApplication::instance())
        return;
    Remove(OwnCatalog);
    Remove(QtCatalog);
    if (!IsSwedish())
        return;
    // The catalog installed last is asked first, so the program's wording wins should a later Qt
    // catalog translate the same texts.
    Install(QtCatalog, QStringLiteral("qt_sv"), Folder);
    Install(OwnCatalog, QStringLiteral("kvsha1_sv"), QStringLiteral(":/translations"));
}
