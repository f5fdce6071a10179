// The application object's update check and downloaded background packages.

#include <QDateTime>
#include <QSettings>

#include "AppPaths/AppPaths.h"
#include "Application.h"
#include "Common/CommonUtil.h"
#include "Common/NoteOptions.h"
#include "UpdateCheck.h"
#include "orvi/Log.h"

// Gathers the options, addresses and time for RunUpdateCheck and returns its result. The result is
// 1, with no check run, when automatic checking is off, the options are missing or the check
// address is empty.
int CApplicationApp::CheckForUpdate() {
    const CNoteOptions* options = NoteOptions();
    const CPathGlobals places = PathGlobals();
    UpdateCheckInput input;
    input.autoCheck = options && options->m_values.autoCheckForUpdate;
    // The settings name the check address "Update/DownloadPage" and the page
    // "Update/SupportPage".
    input.checkAddress = places.downloadPage;
    input.downloadPage = places.supportPage;
    input.now = QDateTime::currentSecsSinceEpoch();
    if (!input.autoCheck || input.checkAddress.isEmpty()) return 1;
    // This comes after the early return, so a check that is switched off does not test the address
    // at all.
    input.online = isServiceRoutable(input.checkAddress);
    QSettings profile;
    return RunUpdateCheck(profile, input);
}

void CApplicationApp::LoadDownloadedBackgrounds() {
    m_backgroundPackages.LoadDownloaded(QString::fromStdString(getDownloadFolder()));
    ORVI_LOG(0, "[APP] ", "Downloaded background packages: %d portrait, %d landscape",
             m_backgroundPackages.m_downloadedPortrait, m_backgroundPackages.m_downloadedLandscape);
}

// Passes one package folder and its index to the object that LoadDownloadedBackgrounds fills.
void CApplicationApp::ScanDownloadedPackage(const QString& folder, int index) {
    m_backgroundPackages.ScanPackage(folder, index);
}
