#pragma once
// Every mail the program sends: recipients, subject, body and attachments, ready for
// CMapiMail::SendMessage. Subjects and bodies come from the catalogue in the current language.

#include <filesystem>
#include <string>
#include <vector>

#include "core/common/UserInterface.h"
#include "net/MailMessage.h"

namespace sorvane {

class CMapiMail;

// The own public key, for a correspondent to authenticate (main window), and the same mail
// right after a new key set was made. No recipient: the user fills it in.
MailMessage OwnPublicKeyMail(const std::filesystem::path& publicKeyFile);

// Auth keys made for correspondents.
MailMessage AuthKeyMail(const std::vector<std::filesystem::path>& authKeyFiles,
                        const std::vector<MailRecipient>& recipients = {});

// Containers right after encryption; body as the encryption job composes it (see
// ContainerListBody).
MailMessage EncryptedContainerMail(const std::vector<std::filesystem::path>& containers,
                                   const std::vector<MailRecipient>& recipients,
                                   const std::string& body);

// Containers forwarded to their addressees: the lead line, then fileList as the transfer
// window composes it.
MailMessage TransferMail(const std::vector<std::filesystem::path>& containers,
                         const std::vector<MailRecipient>& recipients, const std::string& fileList);

// The transfer lead line followed by the containers' file names, one per line.
std::string ContainerListBody(const std::vector<std::filesystem::path>& containers);

// The main window's "authentication request": with no own public-key file name, says so;
// otherwise asks whether to start the mail program for it and on yes sends the own public-key
// mail. Returns the send result, 0 when nothing was sent.
int RequestAuthenticationByMail(IUserInterface& ui, CMapiMail& mail,
                                const std::filesystem::path& publicKeyFile);

}  // namespace sorvane
