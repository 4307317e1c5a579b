// FileLock holds an exclusive flock on a file for as long as it lives, as another careful program
// would while it uses the file; tests take it to see how the program treats a file in use.

#pragma once

#include "fileio/Descriptor.h"
#include "testsupport/ExclusivelyLockable.h"

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>

class FileLock {
public:
    explicit FileLock(const QString &Name)
        : m_file(Descriptor::Open(QFile::encodeName(Name).constData(), O_RDONLY | O_CLOEXEC))
    {
        m_held = m_file.Valid() && ::flock(m_file.Get(), LOCK_EX | LOCK_NB) == 0;
    }

    // held tells whether the lock was had; a test that needs it should check.
    bool held() const { return m_held; }

private:
    Descriptor m_file;
    bool m_held = false;
};

// ExclusivelyLockable for a name as Qt holds it.
inline bool ExclusivelyLockable(const QString &Name)
{
    return ExclusivelyLockable(QFile::encodeName(Name).toStdString());
}
