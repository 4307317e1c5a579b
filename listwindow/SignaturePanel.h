// The list window's part for the list's OpenPGP signature (signatures/ListSignature.h): the
// verdict above the table, in the language of the moment and to screen readers too (the label's
// accessible name and description are its text), the row marks it gives (every row of a list
// whose signature is not good, the lines outside an inline signature), and the ways to change the
// keys that count: import a key file (its fingerprint, grouped in fours, and its user ids shown
// before anything is stored), take the key from Debian's role keys when they hold it (asked, never
// done silently), name the signature file, and see and remove the stored keys. Each change
// verifies the list again and marks its rows anew; the bytes verified are the bytes checked.

#pragma once

#include "signatures/ListSignature.h"
#include "signatures/OpenPgpKeys.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class ListRowModel;
class QLabel;
class QPushButton;
struct ParsedChecksumList;

// ListSignatureJob is what a window knows of its list's signature.
struct ListSignatureJob {
    QByteArray ListName;
    std::string ListBytes;                  // the list as read and checked
    QList<QByteArray> Keyrings;             // --keyring files, whose keys count beside the stored
    std::vector<OpenPgpKey> KeyringKeys;    // their keys
    std::string KeyFolder;                  // the program's keyring folder (signatures/KeyStore.h)
    std::string DebianKeys;                 // Debian's role keys, offered where they hold the key
    std::string SignatureName;              // a signature file named by the user; empty to look
    std::string Gpgv;                       // empty for the system's
    std::vector<std::uint32_t> DigestLines; // the line numbers of the list's digest rows
    ListSignature Result;

    // verify verifies the list again with the keys that count now.
    void verify();
};

// PrepareListSignature verifies the signature of the list Name (its bytes Bytes, read as List)
// against the stored keys and those of Keyrings, for a window to show. Nothing when the list has no
// signature and no keyring was named (the window then shows none, as for any list); nothing and
// Refused, after an error box over Owner, when a keyring cannot be read or holds no public key.
std::shared_ptr<ListSignatureJob> PrepareListSignature(QWidget *Owner, const QByteArray &Name,
                                                       std::string Bytes,
                                                       const ParsedChecksumList &List,
                                                       const QList<QByteArray> &Keyrings,
                                                       bool &Refused);

// LoadListKeyrings and FinishListSignature are PrepareListSignature in two halves, for a window
// that reads its list on a thread of its own: the keyrings first, on the window's thread, since a
// keyring that is no keyring gives an error box and no window; then, on any thread, the list's
// bytes and lines, and the verification (which runs gpgv).
std::shared_ptr<ListSignatureJob>
LoadListKeyrings(QWidget *Owner, const QList<QByteArray> &Keyrings, bool &Refused);
std::shared_ptr<ListSignatureJob> FinishListSignature(std::shared_ptr<ListSignatureJob> Job,
                                                      const QByteArray &Name, std::string Bytes,
                                                      const ParsedChecksumList &List);

// SignatureVerdictText is the verdict of Job as the panel shows it.
QString SignatureVerdictText(const ListSignatureJob &Job);

class SignaturePanel : public QWidget {
public:
    // Rows is the window's table, whose rows the panel marks; List its lines.
    SignaturePanel(std::shared_ptr<ListSignatureJob> Job, ListRowModel &Rows,
                   const ParsedChecksumList &List, QWidget *Parent);

    QLabel *lblSignature;
    QPushButton *btnImportKey;
    QPushButton *btnDebianKey;
    QPushButton *btnSignatureFile;
    QPushButton *btnKeys;

    // SummaryText is the sentence the window's summary ends with.
    QString SummaryText() const;

    // btnImportKeyClick asks for a key file, then ImportKeyFile.
    void btnImportKeyClick();
    // ImportKeyFile shows the keys of Name and stores them when the user agrees.
    void ImportKeyFile(const QByteArray &Name);
    void btnDebianKeyClick();
    void btnSignatureFileClick();
    // btnKeysClick shows the stored keys (dlgKeys), each of which can be removed.
    void btnKeysClick();

    const ListSignatureJob &job() const { return *m_job; }

private:
    void Show();
    bool ConfirmAndStore(const std::vector<OpenPgpKey> &Keys, const QString &From);

    std::shared_ptr<ListSignatureJob> m_job;
    ListRowModel &m_rows;
    const ParsedChecksumList &m_list;
};
