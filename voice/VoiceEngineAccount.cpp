// The engine's one SIP account: setting it up with its digest credential, and following its
// registration with the registrar.
#include "voice/VoiceEngineImpl.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>

namespace voice {

namespace {

using detail::OrEmpty;

// The addresses a host name stands for, IPv4 and IPv6, each once.
std::vector<std::string> ResolveHost(const std::string& host)
{
    std::vector<std::string> out;
    addrinfo hints{};
    hints.ai_family = 0;  // IPv4 and IPv6 alike
    // One socket type is asked for because getaddrinfo otherwise lists the same address once per
    // type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    // A failed lookup gives an empty list, not an error, so setting up the account goes on without
    // addresses.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0) {
        return out;
    }
    for (addrinfo* p = res; p; p = p->ai_next) {
        // Zeroed, so that an entry of another family or a failed conversion leaves it empty and is
        // skipped below.
        char buf[INET6_ADDRSTRLEN] = {};
        if (p->ai_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr, buf,
                      sizeof buf);
        } else if (p->ai_family == AF_INET6) {
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(p->ai_addr)->sin6_addr, buf,
                      sizeof buf);
        }
        if (buf[0] && std::find(out.begin(), out.end(), buf) == out.end()) {
            out.emplace_back(buf);
        }
    }
    freeaddrinfo(res);
    return out;
}

}  // namespace

void Engine::Impl::OnRegistration(LinphoneCore* lc, LinphoneAccount* acc,
                                  LinphoneRegistrationState state, const char* message)
{
    // The stack calls a static function that has no object, so the engine is found again through
    // the core.
    if (Impl* self = FromCore(lc)) {
        self->registrationChanged(acc, state, message);
    }
}

void Engine::Impl::registrationChanged(LinphoneAccount* acc, LinphoneRegistrationState state,
                                       const char* message)
{
    // Late events of an account that setAccountOnThread has already let go must not overwrite the
    // state of its successor.
    if (acc != account) {
        return;
    }
    // A state without a case here leaves the three fields as they were, but the callback below
    // still runs.
    switch (state) {
        case LinphoneRegistrationOk:
            regState = RegistrationState::Registered;
            regCode = 200;
            regText = "OK";
            break;
        case LinphoneRegistrationFailed: {
            regState = RegistrationState::Failed;
            const LinphoneErrorInfo* ei = linphone_account_get_error_info(acc);
            // A refusal such as 403 keeps its own code and phrase. With code 0, no phrase and no
            // message, the result is 408 and "Registration failed".
            regCode = ei ? linphone_error_info_get_protocol_code(ei) : 0;
            regText = ei ? OrEmpty(linphone_error_info_get_phrase(ei)) : std::string();
            if (regCode == 0) {
                regCode = 408;  // no answer from the registrar
            }
            if (regText.empty()) {
                regText = message && *message ? message : "Registration failed";
            }
            break;
        }
        case LinphoneRegistrationProgress:
            regState = RegistrationState::InProgress;
            regCode = 100;
            regText = "In progress";
            break;
        case LinphoneRegistrationCleared:
            regState = RegistrationState::Cleared;
            regCode = 0;
            regText = "Unregistered";
            break;
        case LinphoneRegistrationNone:
            regState = RegistrationState::None;
            regCode = 0;
            regText.clear();
            break;
    }
    // The fields are set before this call, so a callback that asks for accountInfo reads the new
    // state. While the engine stops, the unregistration is not reported.
    if (!shuttingDown && callbacks.onRegistrationState) {
        callbacks.onRegistrationState(0);
    }
}

// Checks all its input before touching the account in place, so WrongState and InvalidArgument
// leave that one registered. A Failed result comes after the old account is removed and leaves the
// engine with none.
VoiceStatus Engine::Impl::setAccountOnThread(const AccountConfig& acc)
{
    if (udpPort == 0) {
        return VoiceStatus::WrongState;
    }
    std::optional<SipUri> id = ParseSipAddress(acc.uri);
    std::optional<SipUri> reg = ParseSipAddress(acc.registrar);
    if (!id || id->user.empty() || !reg || acc.authUser.empty()) {
        return VoiceStatus::InvalidArgument;
    }
    std::string server = acc.registrar;
    // Only UDP is enabled on the core, so "sip:example.org:5070" becomes
    // "sip:example.org:5070;transport=udp". An address that names a transport is kept as given.
    if (server.find("transport=") == std::string::npos) {
        server += ";transport=udp";
    }
    LinphoneAddress* idAddr = linphone_factory_create_address(factory, acc.uri.c_str());
    LinphoneAddress* srvAddr = linphone_factory_create_address(factory, server.c_str());
    if (!idAddr || !srvAddr) {
        if (idAddr) {
            linphone_address_unref(idAddr);
        }
        if (srvAddr) {
            linphone_address_unref(srvAddr);
        }
        return VoiceStatus::InvalidArgument;
    }
    if (account) {
        linphone_core_remove_account(core, account);
        linphone_account_unref(account);
        account = nullptr;
    }
    // Otherwise the credential of the replaced account would stay available for answering
    // challenges.
    linphone_core_clear_all_auth_info(core);

    accountConfig = acc;
    // Kept for comparing with the Via of incoming calls. The addresses are looked up only here, so
    // a later change in DNS is not noticed until the account is set again.
    registrar.host = reg->host;
    registrar.port = reg->port > 0 ? reg->port : 5060;
    registrar.addresses = ResolveHost(reg->host);
    // Set before the account is added, so that an event arriving during the adding is not
    // overwritten afterwards.
    regState = RegistrationState::InProgress;
    regCode = 0;
    regText.clear();

    // The user of the address and the digest user are passed separately as they may differ. The
    // credential is in the core before the account, ready for the registrar's first challenge.
    LinphoneAuthInfo* ai =
        linphone_factory_create_auth_info(factory, id->user.c_str(), acc.authUser.c_str(),
                                          acc.password.c_str(), nullptr, nullptr, nullptr);
    linphone_core_add_auth_info(core, ai);
    linphone_auth_info_unref(ai);

    LinphoneAccountParams* ap = linphone_core_create_account_params(core);
    linphone_account_params_set_identity_address(ap, idAddr);
    linphone_account_params_set_server_address(ap, srvAddr);
    linphone_account_params_set_register_enabled(ap, TRUE);
    // Zero or a negative lifetime falls back to 300 seconds.
    linphone_account_params_set_expires(ap, acc.expiresSeconds > 0 ? acc.expiresSeconds : 300);
    linphone_address_unref(idAddr);
    linphone_address_unref(srvAddr);
    LinphoneAccount* created = linphone_core_create_account(core, ap);
    linphone_account_params_unref(ap);
    if (!created) {
        regState = RegistrationState::None;
        return VoiceStatus::Failed;
    }
    // Assigned before the adding, because registrationChanged drops events whose account is not
    // this one.
    account = created;
    if (linphone_core_add_account(core, account) != 0) {
        linphone_account_unref(account);
        account = nullptr;
        regState = RegistrationState::None;
        return VoiceStatus::Failed;
    }
    // Makes this the account that the core uses where none is named.
    linphone_core_set_default_account(core, account);
    return VoiceStatus::Ok;
}

std::optional<AccountInfo> Engine::Impl::accountInfoOnThread(int accountId) const
{
    // The one account has id 0, and after a failed setup there is none to report.
    if (accountId != 0 || !account) {
        return std::nullopt;
    }
    AccountInfo info;
    info.id = 0;
    info.uri = accountConfig.uri;
    info.state = regState;
    info.statusCode = regCode;
    info.statusText = regText;
    return info;
}

VoiceStatus Engine::setAccount(const AccountConfig& account)
{
    // Capturing by reference works because RunOnVoiceThread returns only once the work is done.
    return impl_->RunOnVoiceThread([&] { return impl_->setAccountOnThread(account); });
}

std::optional<AccountInfo> Engine::accountInfo(int accountId) const
{
    return impl_->RunOnVoiceThread([&] { return impl_->accountInfoOnThread(accountId); });
}

}  // namespace voice
