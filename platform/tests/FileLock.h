// FileLock holds an exclusive flock on a file for as long as it lives, as another careful program
// would while it uses the file; tests take it to see how the program treats a file in use.

#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class FileLock {
public:
    explicit FileLock(const QString &Name)
        : m_descriptor(::open(QFile::encodeName(Name).constData(), O_RDONLY | O_CLOEXEC))
    {
        m_held = m_descriptor >= 0 && ::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0;
    }
    ~FileLock()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // held tells whether the lock was had; a test that needs it should check.
    bool held() const { return m_held; }

private:
    int m_descriptor;
    bool m_held = false;
};
