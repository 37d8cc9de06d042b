// AppDurodIve: the self-updater with its progress dialog and failure boxes.
#include <algorithm>
#include <climits>

#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppUpdater.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttText.h"

namespace {

void ShowUpdateFailure(const UpdateStatus& status)
{
    wxMessageBox(status.message, "UPDATE FAILED", wxOK | wxICON_ERROR);
    if (!status.log.empty())
        TT_LOG(wxLOG_Error, kUpdateLogCode, "%s", status.log);
}

}  // namespace

std::vector<std::string> AppDurodIve::ProgramArguments() const
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i].utf8_string());
    return args;
}

bool AppDurodIve::DownloadInstallerUpdate(int major, int minor, int build, wxString& fileName,
                                          UpdatePackageDigest& package)
{
    wxProgressDialog progress("DOWNLOADING", "Latest Tavrinel-KQX Installer", 100, nullptr);

    UpdateDownloadRequest request;
    request.server = m_config->ReadString(kUpdateServerKey, kDefaultUpdateServer);
    request.userDir = m_config->Directories().user;
    request.credentials = UpdateCredentials(m_mainFrame ? m_mainFrame->GetPlayerId() : TTID());
    request.major = major;
    request.minor = minor;
    request.build = build;
    request.maxSize = UpdateMaxSize(m_config->ReadString(kUpdateMaxSizeKey));
    request.onStart = [&progress](int64_t size) {
        progress.SetRange(static_cast<int>(std::min<int64_t>(size, INT_MAX)));
        progress.Show();
    };
    request.onProgress = [&progress](int value) {
        progress.Update(std::min(value, progress.GetRange()));
    };
    // Also while no data comes: the dialog repaints and takes its input; a
    // dialog that its user cancelled ends the transfer.
    request.transfer.limits = m_updateLimits;
    request.transfer.onTick = [&progress] { return progress.Update(progress.GetValue()); };
    const UpdateStatus status = DownloadUpdatePackage(request, fileName, package);
    if (!status) {
        ShowUpdateFailure(status);
        return false;
    }
    return true;
}

bool AppDurodIve::InstallUpdate(const wxString&, int major, int minor, int build)
{
    wxString fileName;
    UpdatePackageDigest digest;
    if (!DownloadInstallerUpdate(major, minor, build, fileName, digest))
        return false;

    const AppDirectories& dirs = m_config->Directories();
    const wxString server = m_config->ReadString(kUpdateServerKey, kDefaultUpdateServer);
    const wxString keyFile =
        m_config->ReadString(kUpdatePublicKeyKey, ttJoinPath(dirs.install, kUpdatePublicKeyFile));
    const wxString package = ttJoinPath(dirs.user, fileName);
    const wxString script = ttJoinPath(dirs.user, kUpdateScriptFile);

    // Nothing downloaded is run unless the publisher's key signed it, as the
    // package of this release, of this size and content. The
    // signature's transfer keeps the windows painted; no input is taken, as
    // no dialog holds the others off meanwhile.
    UpdateTransferOptions transfer;
    transfer.limits = m_updateLimits;
    transfer.onTick = [] {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_UI);
        return true;
    };
    UpdateStatus status = CheckUpdatePackage(
        server, UpdateCredentials(m_mainFrame ? m_mainFrame->GetPlayerId() : TTID()), package,
        digest, keyFile, transfer);
    if (status)
        status = MakePackageExecutable(package);
    if (status) {
        status =
            WriteUpdateScript(script, UpdateScriptText(ttToUtf8(package), ttToUtf8(dirs.install),
                                                       UpdateRestartArguments(ProgramArguments())));
    }
    if (status)
        status = StartUpdateScript(script);
    if (!status) {
        ShowUpdateFailure(status);
        return false;
    }
    return true;
}
