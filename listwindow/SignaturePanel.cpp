/*
 * Verifies a checksum list's signature against the keys the user accepts and shows the verdict
 * with buttons that change those keys. One shared job carries the state: loading the keyrings
 * starts it, finishing adds the list's bytes and digest lines, and verify() writes its Result. The
 * panel only reads that Result, for its label, the Debian button and the row notes. A handler that
 * changes the keys or the signature file therefore first alters the key folder or the job, then
 * calls verify(), then Show(); in another order the window would show the old verdict.
 */
#include "listwindow/SignaturePanel.h"

#include "gui/Application.h"
#include "gui/FileFailure.h"
#include "gui/Kitbox.h"
#include "gui/MessageBoxes.h"
#include "gui/OpenDialog.h"
#include "gui/ShownName.h"
#include "lists/ListFormat.h"
#include "listwindow/ListRows.h"
#include "listwindow/SignatureTexts.h"
#include "signatures/KeyStore.h"

#include <QAccessible>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Meant for a Loaded that did not succeed: the last message is the fallback for whatever is
// neither a read failure nor a secret key, so a good keyring passed here would be called no
// OpenPGP key.
QString KeyringProblemText(const LoadedKeyring &Loaded, const QByteArray &Name)
{
    const bool Swedish = IsSwedish();
    const QString Shown = u'"' + ShownPath(Name) + u'"';
    // The read failure is tested first because Problem says something about the contents, which
    // matter only once the file was read. Both values go into one arg call, so a %2 inside a file
    // name is left as it stands.
    if (!Loaded.Read.Succeeded())
        return IIf(Swedish, QStringLiteral("Nyckelfilen %1 kunde inte läsas: %2."),
                   QStringLiteral("The key file %1 could not be read: %2."))
            .arg(Shown, FileFailureReason(Loaded.Read));
    if (Loaded.Problem == KeyringProblem::SecretKey)
        return IIf(Swedish,
                   QStringLiteral("%1 är en hemlig nyckel. Välj utgivarens publika nyckel."),
                   QStringLiteral("%1 is a secret key. Choose the publisher's public key."))
            .arg(Shown);
    return IIf(Swedish,
               QStringLiteral("%1 är ingen OpenPGP-nyckel (varken binär eller ASCII-skyddad)."),
               QStringLiteral("%1 is no OpenPGP key (neither binary nor armoured)."))
        .arg(Shown);
}

// KeyText names a key as the confirmation and the list of keys show it: its user ids, one a line,
// then its fingerprint in groups of four.
QString KeyText(const OpenPgpKey &Key)
{
    QStringList Lines;
    // The length is passed along, so a zero byte inside a user id does not cut the text short;
    // bytes that are not UTF-8 turn into replacement characters.
    for (const std::string &Id : Key.UserIds)
        Lines << QString::fromUtf8(Id.data(), qsizetype(Id.size()));
    Lines << QString::fromLatin1(GroupedFingerprint(Key.Fingerprint).c_str());
    // A revoked key is still listed, with this mark as its last line, under the fingerprint.
    if (Key.Revoked)
        Lines << IIf(IsSwedish(), QStringLiteral("(återkallad)"), QStringLiteral("(revoked)"));
    return Lines.join(u'\n');
}

} // namespace

// The stored keys are read from the folder on each call, which is why a key just imported or
// removed counts at once. The keys of the keyrings are not read again but come from KeyringKeys,
// as loaded at the start. Result is replaced as a whole, so nothing of the former verdict remains.
void ListSignatureJob::verify()
{
    // With no key folder only the keyrings' keys count. Keys is a fresh vector, so adding
    // KeyringKeys below does not make the job's own list grow from call to call.
    std::vector<OpenPgpKey> Keys =
        KeyFolder.empty() ? std::vector<OpenPgpKey>{} : StoredKeys(KeyFolder);
    Keys.insert(Keys.end(), KeyringKeys.begin(), KeyringKeys.end());
    Result = VerifyListSignature({ListName.toStdString(), ListBytes, SignatureName, Keys, Gpgv});
}

std::size_t UnsignedRows(const ListSignatureJob &Job)
{
    // Without a trusted verdict the count would say nothing, since then the whole list is in doubt
    // and not just some lines of it.
    if (!Job.Result.Verdict.Trusted())
        return 0;
    return std::size_t(
        std::count_if(Job.DigestLines.begin(), Job.DigestLines.end(),
                      [&](std::uint32_t Line) { return !Job.Result.LineSigned(Line); }));
}

// Decides both whether the Debian button is visible and whether the verdict mentions the key, so
// the two agree. It needs a full fingerprint: a verdict with only a key id gives false. The cheap
// tests come first, as the last step reads and parses the key file on each call.
bool DebianHoldsKey(const ListSignatureJob &Job)
{
    const SignatureVerdict &V = Job.Result.Verdict;
    if (V.State != SignatureState::UnknownKey || V.Fingerprint.empty() || Job.DebianKeys.empty() ||
        !IsExistingFile(Job.DebianKeys))
        return false;
    // The loaded keyring lives only to the end of this statement, so the pointer found is compared
    // here and not kept.
    return FindKey(LoadKeyringFile(Job.DebianKeys).Keys, V.Fingerprint) != nullptr;
}

// Starts the job with everything that does not depend on the list. The first keyring that fails
// ends the loop: with three keyrings and a bad second one, the user sees one error box, the third
// is not read and no job is returned.
std::shared_ptr<ListSignatureJob> LoadListKeyrings(QWidget *Owner,
                                                   const QList<QByteArray> &Keyrings, bool &Refused)
{
    // Cleared first, so that a true left in the caller's variable is not taken for a refusal of
    // these keyrings.
    Refused = false;
    auto Job = std::make_shared<ListSignatureJob>();
    for (const QByteArray &Keyring : Keyrings) {
        LoadedKeyring Loaded = LoadKeyringFile(Keyring.toStdString());
        if (!Loaded.Succeeded()) {
            ShowError(Owner, KeyringProblemText(Loaded, Keyring), QString());
            Refused = true;
            return nullptr;
        }
        Job->KeyringKeys.insert(Job->KeyringKeys.end(), Loaded.Keys.begin(), Loaded.Keys.end());
    }
    Job->Keyrings = Keyrings;
    Job->KeyFolder = KeyFolder();
    Job->DebianKeys = kDebianRoleKeys;
    return Job;
}

// Fills the job it is given and returns that same job. DigestLines is appended to and not cleared,
// so a job must pass through here once only, or UnsignedRows would count its lines twice.
std::shared_ptr<ListSignatureJob> FinishListSignature(std::shared_ptr<ListSignatureJob> Job,
                                                      const QByteArray &Name, std::string Bytes,
                                                      const ParsedChecksumList &List)
{
    Job->ListName = Name;
    for (const ListLine &Line : List.Lines)
        if (Line.Kind == ListLineKind::Digest)
            Job->DigestLines.push_back(Line.LineNumber);
    Job->ListBytes = std::move(Bytes);
    // A named keyring asks for a verdict even on an unsigned list, so the job is dropped only when
    // no keyring was named and there is no signature, neither inside the bytes nor in a file
    // beside the list. The test reads Job->ListBytes because Bytes was moved from just above.
    if (Job->Keyrings.isEmpty() && !IsInlineSigned(Job->ListBytes) &&
        SignatureBeside(Name.toStdString()).empty())
        return nullptr;
    Job->verify();
    return Job;
}

std::shared_ptr<ListSignatureJob> PrepareListSignature(QWidget *Owner, const QByteArray &Name,
                                                       std::string Bytes,
                                                       const ParsedChecksumList &List,
                                                       const QList<QByteArray> &Keyrings,
                                                       bool &Refused)
{
    std::shared_ptr<ListSignatureJob> Job = LoadListKeyrings(Owner, Keyrings, Refused);
    // The second half uses Job without testing it, so a refused keyring has to stop here. Null
    // with Refused false then means that there was nothing to verify.
    return Job ? FinishListSignature(std::move(Job), Name, std::move(Bytes), List) : nullptr;
}

// Job must not be null, as Show reads it at once. Rows and List are kept by reference and have to
// outlive the panel; the job is shared.
SignaturePanel::SignaturePanel(std::shared_ptr<ListSignatureJob> Job, ListRowModel &Rows,
                               const ParsedChecksumList &List, QWidget *Parent)
    : QWidget(Parent), m_job(std::move(Job)), m_rows(Rows), m_list(List)
{
    const bool Swedish = IsSwedish();
    setObjectName(QStringLiteral("pnlSignature"));
    lblSignature = new QLabel(this);
    lblSignature->setObjectName(QStringLiteral("lblSignature"));
    // User ids and file names come from outside the program, so the label must show them as they
    // are and not read markup in them.
    lblSignature->setTextFormat(Qt::PlainText);
    lblSignature->setWordWrap(true);
    lblSignature->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Makes a button and ties it to one of the panel's methods, run through RunHandler. The panel
    // is the connection's context, so no click reaches a handler after the panel is destroyed.
    const auto Button = [this](const char *Name, const QString &Text,
                               void (SignaturePanel::*Click)()) {
        auto *Made = new QPushButton(Text, this);
        Made->setObjectName(QString::fromLatin1(Name));
        connect(Made, &QPushButton::clicked, this,
                [this, Click] { RunHandler([this, Click] { (this->*Click)(); }); });
        return Made;
    };
    btnImportKey = Button(
        "btnImportKey",
        IIf(Swedish, QStringLiteral("&Importera nyckel..."), QStringLiteral("&Import key...")),
        &SignaturePanel::btnImportKeyClick);
    btnDebianKey = Button("btnDebianKey",
                          IIf(Swedish, QStringLiteral("Använd &Debians nyckel..."),
                              QStringLiteral("Use &Debian's key...")),
                          &SignaturePanel::btnDebianKeyClick);
    btnSignatureFile = Button(
        "btnSignatureFile",
        IIf(Swedish, QStringLiteral("Si&gnaturfil..."), QStringLiteral("Si&gnature file...")),
        &SignaturePanel::btnSignatureFileClick);
    btnKeys =
        Button("btnKeys", IIf(Swedish, QStringLiteral("&Nycklar..."), QStringLiteral("&Keys...")),
               &SignaturePanel::btnKeysClick);
    auto *Buttons = new QHBoxLayout;
    for (QPushButton *Each : {btnImportKey, btnDebianKey, btnSignatureFile, btnKeys})
        Buttons->addWidget(Each);
    Buttons->addStretch(1);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(lblSignature);
    Layout->addLayout(Buttons);
    // Comes last because it writes to the label and the Debian button, which must exist by then.
    // It is the panel's own refresh, not QWidget's show().
    Show();
}

// Redraws all that depends on Result: text, accessible description, colour, Debian button and row
// notes. It verifies nothing itself.
void SignaturePanel::Show()
{
    const SignatureState State = m_job->Result.Verdict.State;
    const QString Text = SignatureVerdictText(*m_job);
    lblSignature->setText(Text);
    lblSignature->setAccessibleName(
        IIf(IsSwedish(), QStringLiteral("Signatur"), QStringLiteral("Signature")));
    lblSignature->setAccessibleDescription(Text);
    // A changed description is not announced by itself on each platform, so screen readers are
    // told of the new verdict here, after it has been set.
    QAccessibleEvent Changed(lblSignature, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&Changed);
    const bool Trusted = State == SignatureState::Good;
    const bool Warning =
        State == SignatureState::ExpiredKey || State == SignatureState::ExpiredSignature;
    // Green is for a good signature alone and amber for the two expired states. The rest is red, a
    // list without a signature included.
    lblSignature->setStyleSheet(Trusted   ? QStringLiteral("QLabel { color: #008000; }")
                                : Warning ? QStringLiteral("QLabel { color: #805000; }")
                                          : QStringLiteral("QLabel { color: #800000; }"));
    btnDebianKey->setVisible(DebianHoldsKey(*m_job));
    // Each row's note is worked out as the row is shown, from the job as verified by then.
    m_rows.setRowNotes([Job = m_job, &List = m_list](std::size_t Index) {
        // A row's index is also its index in List.Lines and is not checked here, so the table and
        // the list must keep the same order and length. The note goes by the line's number in the
        // file, which is another number than the index.
        return SignatureRowNote(*Job, List.Lines[Index].LineNumber);
    });
}

QString SignaturePanel::SummaryText() const
{
    return SignatureSummary(*m_job);
}

// Asks once for all the keys together, so a yes stores each of them. True means that they were
// stored and the list verified anew; false means that the user declined or that storing failed.
bool SignaturePanel::ConfirmAndStore(const std::vector<OpenPgpKey> &Keys, const QString &From)
{
    const bool Swedish = IsSwedish();
    QStringList Shown;
    for (const OpenPgpKey &Key : Keys)
        Shown << KeyText(Key);
    const bool One = Keys.size() == 1;
    // From and the keys' text go in by a single arg call. With two calls, a %2 in a file name
    // would be taken for the place of the keys.
    const QString Question =
        (One ? IIf(Swedish,
                   QStringLiteral("%1 håller denna nyckel:\n\n%2\n\nJämför fingeravtrycket med "
                                  "det som utgivaren visar. Lita på listor som signeras med den?"),
                   QStringLiteral("%1 holds this key:\n\n%2\n\nCompare the fingerprint with the "
                                  "one the publisher shows. Trust lists signed with it?"))
             : IIf(Swedish,
                   QStringLiteral("%1 håller dessa nycklar:\n\n%2\n\nJämför fingeravtrycken med "
                                  "dem som utgivaren visar. Lita på listor som signeras med dem?"),
                   QStringLiteral("%1 holds these keys:\n\n%2\n\nCompare the fingerprints with "
                                  "the ones the publisher shows. Trust lists signed with them?")))
            .arg(From, Shown.join(QStringLiteral("\n\n")));
    if (!AskConfirmation(
            this, Question,
            IIf(Swedish, QStringLiteral("Importera nyckel"), QStringLiteral("Import key"))))
        return false;
    for (const OpenPgpKey &Key : Keys)
        if (const FileResult Stored = StoreKey(m_job->KeyFolder, Key); !Stored.Succeeded()) {
            ShowError(this,
                      IIf(Swedish, QStringLiteral("Nyckeln kunde inte sparas i %1: %2."),
                          QStringLiteral("The key could not be stored in %1: %2."))
                          .arg(ShownPath(QByteArray::fromStdString(m_job->KeyFolder)),
                               FileFailureReason(Stored)),
                      QString());
            return false;
        }
    // Only after the storing, since verify reads the key folder; the new keys count from here on.
    m_job->verify();
    Show();
    return true;
}

void SignaturePanel::ImportKeyFile(const QByteArray &Name)
{
    const LoadedKeyring Loaded = LoadKeyringFile(Name.toStdString());
    if (!Loaded.Succeeded()) {
        ShowError(this, KeyringProblemText(Loaded, Name), QString());
        return;
    }
    ConfirmAndStore(Loaded.Keys, u'"' + ShownPath(Name) + u'"');
}

void SignaturePanel::btnImportKeyClick()
{
    TOpenDialog Dialog(this);
    Dialog.setTitle(IIf(IsSwedish(), QStringLiteral("Importera utgivarens nyckel"),
                        QStringLiteral("Import the publisher's key")));
    Dialog.setFilter(IIf(IsSwedish(), QStringLiteral("Alla filer (*.*)|*.*"),
                         QStringLiteral("All files (*.*)|*.*")));
    // The name goes back to the file system's own encoding, the form in which ImportKeyFile takes
    // it.
    if (Dialog.execute())
        ImportKeyFile(QFile::encodeName(Dialog.fileName()));
}

// Reads Debian's file again instead of trusting the earlier look, as it may have changed since the
// button was shown; if the key is gone, nothing happens. Only the one key that the verdict names
// is offered, not the whole file.
void SignaturePanel::btnDebianKeyClick()
{
    const LoadedKeyring Debian = LoadKeyringFile(m_job->DebianKeys);
    const OpenPgpKey *Key = FindKey(Debian.Keys, m_job->Result.Verdict.Fingerprint);
    if (Key)
        ConfirmAndStore({*Key}, QString::fromStdString(m_job->DebianKeys));
}

void SignaturePanel::btnSignatureFileClick()
{
    TOpenDialog Dialog(this);
    Dialog.setTitle(IIf(IsSwedish(), QStringLiteral("Välj listans signatur"),
                        QStringLiteral("Choose the list's signature")));
    Dialog.setFilter(IIf(IsSwedish(), QStringLiteral("Alla filer (*.*)|*.*"),
                         QStringLiteral("All files (*.*)|*.*")));
    if (!Dialog.execute())
        return;
    // The name stays in the job, so later verifications, after a key import for instance, use this
    // same file. It is not examined here: a file that is no signature shows up as the verdict.
    m_job->SignatureName = QFile::encodeName(Dialog.fileName()).toStdString();
    m_job->verify();
    Show();
}

void SignaturePanel::btnKeysClick()
{
    const bool Swedish = IsSwedish();
    // The pointer turns null if the dialog is destroyed while exec() runs, and deleting null does
    // nothing.
    QPointer<QDialog> Dialog = new QDialog(this);
    Dialog->setObjectName(QStringLiteral("dlgKeys"));
    Dialog->setWindowTitle(IIf(Swedish, QStringLiteral("Nycklar som listor får signeras med"),
                               QStringLiteral("Keys that may sign lists")));
    auto *List = new QListWidget(Dialog);
    List->setObjectName(QStringLiteral("lstKeys"));
    List->setAccessibleName(IIf(Swedish, QStringLiteral("Nycklar"), QStringLiteral("Keys")));
    auto *Remove = new QPushButton(
        IIf(Swedish, QStringLiteral("&Ta bort"), QStringLiteral("&Remove")), Dialog);
    Remove->setObjectName(QStringLiteral("btnRemoveKey"));
    auto *Close =
        new QPushButton(IIf(Swedish, QStringLiteral("&Stäng"), QStringLiteral("&Close")), Dialog);
    Close->setObjectName(QStringLiteral("btnCloseKeys"));
    // Reads the folder anew each time, so after a removal the list shows what is really stored.
    const auto Fill = [this, List] {
        List->clear();
        for (const OpenPgpKey &Key : StoredKeys(m_job->KeyFolder)) {
            auto *Item = new QListWidgetItem(KeyText(Key), List);
            // The item's text holds user ids and a grouped fingerprint for reading; removal needs
            // the plain fingerprint, so it travels along as data.
            Item->setData(Qt::UserRole, QString::fromLatin1(Key.Fingerprint.c_str()));
        }
    };
    Fill();
    connect(Remove, &QPushButton::clicked, Dialog, [this, List, Fill] {
        RunHandler([&] {
            QListWidgetItem *Item = List->currentItem();
            if (!Item || !AskConfirmation(this,
                                          IIf(IsSwedish(), QStringLiteral("Ta bort nyckeln?\n\n%1"),
                                              QStringLiteral("Remove the key?\n\n%1"))
                                              .arg(Item->text()),
                                          QString()))
                return;
            // Item must be used before Fill, whose clear() deletes the items of the list.
            RemoveStoredKey(m_job->KeyFolder, Item->data(Qt::UserRole).toString().toStdString());
            Fill();
        });
    });
    connect(Close, &QPushButton::clicked, Dialog, &QDialog::accept);
    auto *Buttons = new QHBoxLayout;
    Buttons->addWidget(Remove);
    Buttons->addStretch(1);
    Buttons->addWidget(Close);
    auto *Layout = new QVBoxLayout(Dialog);
    Layout->addWidget(List);
    Layout->addLayout(Buttons);
    Dialog->resize(560, 320);
    Dialog->exec();
    // The dialog is a child of the panel and would otherwise stay in memory until the panel goes,
    // one more for each click.
    delete Dialog;
    // Done however the dialog was closed, so a removed key stops counting at once.
    m_job->verify();
    Show();
}
