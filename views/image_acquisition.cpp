/*
 * Scans a picture from a scanning device for the record view's current animal and adds the written
 * file to that animal. Start chooses and opens the device, sets its options, names the file, then
 * shows a Cancel window over the disabled main window and runs the scan on a worker thread. The
 * worker closes the device, writes the file unless it has been abandoned, and posts OnFinished.
 * State that both threads use sits in Shared, under its mutex. A transfer ends in one of three
 * ways: OnFinished when the report arrives, OnWatch through LetGo when the device stops answering,
 * or Stop when waiting is bounded and a picture that was already written is kept.
 */
#include "views/image_acquisition.h"

#include <fcntl.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/choicdlg.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "document/core/ui/sheet.h"
#include "document/core/ui/wx_strings.h"
#include "platform/strings.h"
#include "records/sheep.h"
#include "views/picture_ctrl.h"
#include "views/record_view.h"

namespace {

constexpr unsigned IDS_NO_SCANNER = 63;
constexpr unsigned IDS_SCANNING_IMAGE = 193;

const char16_t kDiskFull[] =
    u"Insufficient disk space - please add re-order your search path so that a writeable directory with "
    u"sufficient space is first in the list";

// A message with only an OK button and no caption.
CvlMessage Plain(const WString& text) {
    CvlMessage message;
    message.text = text;
    message.type = MB_OK;
    return message;
}

// The device's options in a small dialog: a list for a choice, a number box for a range.
class CScanOptionsDialog : public wxDialog {
public:
    // m_controls[i] is the control of m_options[i]; Apply relies on that pairing by index.
    CScanOptionsDialog(wxWindow* parent, std::vector<ScanOption> options)
        : wxDialog(parent, wxID_ANY, "Scan", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
          m_options(std::move(options)) {
        SetName("ScanOptions");
        auto* grid = new wxFlexGridSizer(2, 6, 8);
        for (const ScanOption& option : m_options) {
            grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(option.title)), 0, wxALIGN_CENTER_VERTICAL);
            wxWindow* control = nullptr;
            // A Numbers option is listed as formatted values; the one equal to the current value
            // is selected, and with no match nothing is selected and Apply skips it.
            if (option.kind == ScanOption::Choice || option.kind == ScanOption::Numbers) {
                auto* choice = new wxChoice(this, wxID_ANY);
                if (option.kind == ScanOption::Choice) {
                    for (const std::string& text : option.choices) choice->Append(wxString::FromUTF8(text));
                    // Text that is not among the choices leaves no selection, so Apply skips the
                    // option.
                    choice->SetStringSelection(wxString::FromUTF8(option.text));
                } else {
                    for (size_t i = 0; i < option.numbers.size(); ++i) {
                        choice->Append(wxString::Format("%g", option.numbers[i]));
                        if (option.numbers[i] == option.value) choice->SetSelection(int(i));
                    }
                }
                control = choice;
            } else {
                // The spin box keeps to the option's range, and its step falls back to 1 when
                // quant is not positive.
                auto* spin = new wxSpinCtrlDouble(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                                  wxSP_ARROW_KEYS, option.minimum, option.maximum, option.value,
                                                  option.quant > 0 ? option.quant : 1.0);
                // A fixed-point option shows one decimal place; any other shows whole numbers.
                spin->SetDigits(option.fixed ? 1 : 0);
                control = spin;
            }
            control->SetName(wxString::FromUTF8(option.name));
            grid->Add(control, 1, wxEXPAND);
            m_controls.push_back(control);
        }
        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(grid, 1, wxEXPAND | wxALL, 10);
        top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
        SetSizerAndFit(top);
    }

    // Sets the values on the device, the mode first (it may change what the others allow).
    void Apply(CScanDevice& device) {
        // Pass 0 sets only the Choice options and pass 1 the rest; with a Numbers resolution and a
        // Choice mode, the mode is set first.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < m_options.size(); ++i) {
                const ScanOption& option = m_options[i];
                if ((pass == 0) != (option.kind == ScanOption::Choice)) continue;
                if (auto* choice = dynamic_cast<wxChoice*>(m_controls[i])) {
                    const int selection = choice->GetSelection();
                    if (selection < 0) continue;
                    if (option.kind == ScanOption::Choice) {
                        // Only changed values are sent, and they are compared with the values read
                        // when the dialog was built.
                        if (option.choices[size_t(selection)] != option.text)
                            device.SetOption(option.name, option.choices[size_t(selection)], 0);
                    } else if (option.numbers[size_t(selection)] != option.value) {
                        device.SetOption(option.name, {}, option.numbers[size_t(selection)]);
                    }
                } else if (auto* spin = dynamic_cast<wxSpinCtrlDouble*>(m_controls[i])) {
                    // The spin value is compared exactly with the option's value.
                    if (spin->GetValue() != option.value) device.SetOption(option.name, {}, spin->GetValue());
                }
            }
        }
    }

private:
    std::vector<ScanOption> m_options;
    std::vector<wxWindow*> m_controls;
};

}  // namespace

bool ScanStatusMessage(int status, CvlMessage& message) {
    // Only SCAN_GOOD gives false and leaves message untouched; every other status fills it and
    // gives true.
    switch (status) {
        case SCAN_GOOD:
            return false;
        case SCAN_UNSUPPORTED:
            message = Plain(u"The device does not support this command.");
            break;
        case SCAN_CANCELLED:
            message = Plain(u"Operation Cancelled");
            break;
        case SCAN_DEVICE_BUSY:
            message = Plain(u"The SANE device is busy.");
            break;
        case SCAN_INVAL:
            message = Plain(u"There is an incorrect setting on the SANE device.");
            break;
        case SCAN_JAMMED:
            message = Plain(u"Paper is jammed in the scanner's document feeder.");
            break;
        case SCAN_NO_DOCS:
            message = Plain(u"The user requested a scan and there are no documents left in the document feeder.");
            break;
        case SCAN_COVER_OPEN:
        // An open cover gets the same text as an I/O error.
        case SCAN_IO_ERROR:
            message = Plain(u"An unspecified error occurred during an attempted communication with the SANE device.");
            break;
        default: {
            char text[64];
            // An unknown status is shown in hexadecimal.
            std::snprintf(text, sizeof text, "Unknown Error Code: %lx", static_cast<unsigned long>(status));
            message = Plain(Utf8ToW(text));
            break;
        }
    }
    return true;
}

CvlMessage PictureFileMessage(int error) {
    // A full disk or an exceeded quota gets the search-path advice.
    if (error == ENOSPC || error == EDQUOT) return Plain(kDiskFull);
    // Any other failure of the system: its own text, in a box titled "Error".
    CvlMessage message = Plain(Utf8ToW(std::strerror(error)));
    message.caption = u"Error";
    message.type = MB_OK | MB_ICONINFORMATION;
    return message;
}

// Why no new picture's name could be made, by its real cause.
CvlMessage PictureNameMessage(int error) {
    // EINVAL, ENAMETOOLONG and ENOENT are explained in terms of the tattoo or the folders; any
    // other error is treated as a file error.
    switch (error) {
        case EINVAL:
            return Plain(u"The animal's tattoo cannot name a picture file.");
        case ENAMETOOLONG:
            return Plain(u"The animal's tattoo is too long to name a picture file.");
        case ENOENT:
            return Plain(u"No image folder can take a new picture: add a folder you can write to the "
                         u"search path (Database Options, Images).");
        default:
            return PictureFileMessage(error);
    }
}

const char* ScannedPictureExtension() {
    // The extension is JPEG when a JPEG handler is registered and BMP otherwise.
    return wxImage::FindHandler(wxBITMAP_TYPE_JPEG) ? ".jpg" : ".bmp";
}

int WriteScannedPicture(const ScannedPicture& picture, const std::string& path) {
    // The buffer must hold exactly 3 bytes per pixel: 100 by 50 needs 15000 bytes, and anything
    // else gives EINVAL.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != size_t(picture.width) * size_t(picture.height) * 3)
        return EINVAL;
    // The image handlers' log messages are silenced, and a failed encode becomes EIO.
    wxLogNull quiet;
    // The image borrows the buffer without freeing it; the const_cast is there only because
    // wxImage takes a non-const pointer.
    wxImage image(picture.width, picture.height, const_cast<unsigned char*>(picture.rgb.data()), true);
    wxMemoryOutputStream encoded;
    // The format is chosen by the same test as the extension, so the content matches the name.
    const bool jpeg = std::strcmp(ScannedPictureExtension(), ".jpg") == 0;
    if (!image.SaveFile(encoded, jpeg ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_BMP)) return EIO;
    const size_t size = size_t(encoded.GetSize());
    std::vector<char> bytes(size);
    encoded.CopyTo(bytes.data(), size);

    // A new file only: whatever is there already stays as it is.
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    // An existing file makes open fail with EEXIST, and that errno is returned.
    if (fd < 0) return errno;
    int error = 0;
    for (size_t done = 0; done < size && !error;) {
        const ssize_t n = ::write(fd, bytes.data() + done, size - done);
        // An interrupted write is retried.
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes becomes EIO, so the loop cannot spin.
        if (n <= 0) error = n < 0 ? errno : EIO;
        else done += size_t(n);
    }
    // fsync makes delayed write errors show up here, before success is reported.
    if (!error && ::fsync(fd) != 0) error = errno;
    // An error from close counts only when nothing failed earlier.
    if (::close(fd) != 0 && !error) error = errno;
    if (error) ::unlink(path.c_str());  // no half picture is left behind
    return error;
}

// ---- the acquisition -------------------------------------------------------------------------

struct CImageAcquisition::Shared {
    // The device is opened and set up on the UI thread before the worker starts; after that the
    // worker scans and closes it, and the UI thread calls only Cancel, Waiting and AnswerLimit on
    // it.
    CScanDevice device;
    CImageAcquisition* owner = nullptr;  // read and cleared on the UI thread only
    // The mutex guards done, wrote and abandoned; finished is signalled once done is set.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool wrote = false;      // the picture file is there
    bool abandoned = false;  // nobody takes the picture any more: it is not written, nothing is reported
};

CImageAcquisition::CImageAcquisition(CSheepView& view) : m_view(view) {}

CImageAcquisition::~CImageAcquisition() {
    Stop();
}

void CImageAcquisition::Start() {
    // A second Start while a transfer is running does nothing.
    if (IsRunning()) return;
    CSheep* sheep = m_view.GetCurrentSheep();
    if (!sheep) return;
    // The image handlers are registered before the extension is chosen from them.
    CvlEnsureImageHandlers();
    wxWindow* parent = wxTheApp->GetTopWindow();

    const std::vector<ScanDeviceInfo> devices = CScanDeviceList::Get().Devices();
    if (devices.empty()) {
        CvlMessageBox(IDS_NO_SCANNER);
        return;
    }
    wxArrayString labels;
    for (const ScanDeviceInfo& device : devices) labels.Add(wxString::FromUTF8(device.Label()));
    wxSingleChoiceDialog picker(parent, "Select the device to use", "Select Device", labels);
    picker.SetName("SelectDevice");
    if (CvlRunModal(picker) != wxID_OK) return;
    const int chosen = picker.GetSelection();
    // A selection outside the device list ends the scan quietly.
    if (chosen < 0 || size_t(chosen) >= devices.size()) return;

    // The device lives in Shared, so it outlives this object if the worker is ever detached.
    auto shared = std::make_shared<Shared>();
    CvlMessage message;
    if (int status = shared->device.Open(devices[size_t(chosen)].name); status != SCAN_GOOD) {
        if (ScanStatusMessage(status, message)) CvlShowMessage(message);
        return;
    }
    {
        CScanOptionsDialog options(parent, shared->device.GetUserOptions());
        if (CvlRunModal(options) != wxID_OK) return;
        options.Apply(shared->device);
    }

    // Named now, after the animal current at the start; the file is added to that animal only.
    int why = 0;
    // An empty name comes with its cause in why, which chooses the message.
    const WString base = sheep->MakeImageName(&why);
    if (base.empty()) {
        CvlShowMessage(PictureNameMessage(why));
        return;
    }
    const WString path = base + Utf8ToW(ScannedPictureExtension());
    // The animal is held by reference so that the picture goes to it, even if another animal
    // becomes current in the meantime.
    m_sheep = CRefPtr<CSheep>(sheep);
    m_path = path;
    m_shared = shared;
    shared->owner = this;

    // The progress runs from 0 to 100, fed by the device's percentages.
    m_bProgress = CvlGetHost().BeginProgress(IDS_SCANNING_IMAGE, 100);
    m_pCancelWindow = new wxDialog(parent, wxID_ANY, "Corvalen", wxDefaultPosition, wxDefaultSize, wxCAPTION);
    m_pCancelWindow->SetName("ScanCancel");
    {
        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(new wxStaticText(m_pCancelWindow, wxID_ANY, ToWx(LoadCvlString(IDS_SCANNING_IMAGE))), 0, wxALL, 10);
        auto* cancel = new wxButton(m_pCancelWindow, wxID_CANCEL, "Cancel");
        top->Add(cancel, 0, wxALIGN_CENTER | wxBOTTOM, 10);
        m_pCancelWindow->SetSizerAndFit(top);
        m_pCancelWindow->SetEscapeId(wxID_CANCEL);
        cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); });
    }
    // The main window takes no input while the transfer runs; the Cancel window does.
    m_pDisabler = std::make_unique<wxWindowDisabler>(m_pCancelWindow);
    m_pCancelWindow->Show();

    // Posted callbacks get only the weak pointer, so one that runs after the acquisition dropped
    // Shared does nothing.
    const std::weak_ptr<Shared> weak = shared;
    const std::string file = WToUtf8(path);
    m_cancelledAt = {};
    m_pWatch = std::make_unique<wxTimer>();
    m_pWatch->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnWatch(); });
    // Every 500 ms, OnWatch checks for a device that has stopped answering or a cancel that was
    // ignored.
    m_pWatch->Start(500);
    // The worker holds Shared strongly because it owns the device; it keeps the UTF-8 path for
    // writing and the wide path for the report.
    m_worker = std::thread([shared, weak, file, path] {
        ScannedPicture picture;
        // Once left behind, the worker never calls into the toolkit: the program may be ending. The
        // calls are made under the lock with which the window leaves it behind.
        const int status = shared->device.Scan(picture, [&shared, weak](int percent) {
            // The lock is held while the callback is queued, so LetGo cannot set abandoned between
            // the check and the queueing.
            std::lock_guard lock(shared->mutex);
            if (shared->abandoned) return;
            wxTheApp->CallAfter([weak, percent] {
                // Progress is applied only while an owner with progress begun still exists.
                if (auto s = weak.lock(); s && s->owner && s->owner->m_bProgress) CvlGetHost().SetProgressPos(percent);
            });
        });
        // The device is closed here, so that the window never waits on it.
        shared->device.Close();
        int fileError = 0;
        {
            std::unique_lock lock(shared->mutex);
            if (status == SCAN_GOOD && !shared->abandoned) {
                // The lock is released during the write so that LetGo and Stop do not wait on the
                // disk; wrote counts only if nothing abandoned the transfer by the time the lock
                // is taken again.
                lock.unlock();
                fileError = WriteScannedPicture(picture, file);
                lock.lock();
            }
            shared->done = true;
            shared->wrote = status == SCAN_GOOD && !shared->abandoned && fileError == 0;
            if (!shared->abandoned) {
                // The report is posted only while someone still waits for it, and under the lock.
                wxTheApp->CallAfter([weak, status, fileError, path] {
                    if (auto s = weak.lock(); s && s->owner) s->owner->OnFinished(status, fileError, path);
                });
            }
        }
        // Waking after the lock is released lets Stop's wait see done.
        shared->finished.notify_all();
    });
}

void CImageAcquisition::Cancel() {
    if (!m_shared) return;
    // Only the first press is timed, so repeated presses do not move the deadline.
    if (m_cancelledAt == std::chrono::steady_clock::time_point{}) m_cancelledAt = std::chrono::steady_clock::now();
    m_shared->device.Cancel();
}

void CImageAcquisition::OnWatch() {
    if (!m_shared) return;
    const auto now = std::chrono::steady_clock::now();
    // deaf means the device has waited longer than its answer limit plus the grace period;
    // unheeded means a cancel went unanswered for longer than the grace period.
    const bool deaf = m_shared->device.Waiting() > m_shared->device.AnswerLimit() + kGiveUpWait;
    const bool unheeded = m_cancelledAt != std::chrono::steady_clock::time_point{} && now - m_cancelledAt > kGiveUpWait;
    if (!deaf && !unheeded) return;
    // The device answers neither its reads nor the cancel: the window stops waiting for it.
    if (!LetGo()) return;  // it ended after all; its report is on its way
    EndTransferUi();
    // The animal is dropped, so no picture is added to it.
    m_sheep = CRefPtr<CSheep>();
    CvlMessage message;
    // An ignored cancel reports "Operation Cancelled"; a deaf device reports the communication
    // error.
    if (ScanStatusMessage(unheeded ? SCAN_CANCELLED : SCAN_IO_ERROR, message)) CvlShowMessage(message);
}

bool CImageAcquisition::LetGo() {
    // The local copy keeps Shared alive after m_shared is reset.
    std::shared_ptr<Shared> shared = m_shared;
    {
        std::lock_guard lock(shared->mutex);
        // A worker that is already done has posted, or is posting, its report, so the window keeps
        // waiting for it.
        if (shared->done) return false;
        shared->abandoned = true;
    }
    // With owner cleared, the posted callbacks, which check owner, do nothing.
    shared->owner = nullptr;
    m_shared.reset();
    shared->device.Cancel();
    m_worker.detach();  // it owns what it still uses; nothing of the view
    return true;
}

void CImageAcquisition::EndTransferUi() {
    // The disabler is reset before the Cancel window is destroyed, so the main window is enabled
    // again.
    if (m_pWatch) m_pWatch->Stop();
    m_pWatch.reset();
    m_cancelledAt = {};
    if (m_bProgress) CvlGetHost().EndProgress();
    m_bProgress = false;
    m_pDisabler.reset();
    if (m_pCancelWindow) m_pCancelWindow->Destroy();
    m_pCancelWindow = nullptr;
}

void CImageAcquisition::OnFinished(int status, int fileError, const WString& path) {
    // The worker has set done before posting, so the join returns promptly.
    if (m_worker.joinable()) m_worker.join();
    std::shared_ptr<Shared> shared = std::move(m_shared);
    // Clearing owner stops any progress callback still queued.
    shared->owner = nullptr;
    EndTransferUi();
    CRefPtr<CSheep> sheep = std::move(m_sheep);
    CScanDeviceList::Get().Refresh();

    CvlMessage message;
    // A scan status takes priority, then a file error; only a clean result adds the path to the
    // animal kept from Start and refreshes the pages.
    if (ScanStatusMessage(status, message)) {
        CvlShowMessage(message);
    } else if (fileError != 0) {
        CvlShowMessage(PictureFileMessage(fileError));
    } else if (sheep) {
        sheep->AddImage(path);
        m_view.RefreshPages();
    }
}

void CImageAcquisition::Stop() {
    // With no worker there is nothing to stop.
    if (!m_worker.joinable()) return;
    std::shared_ptr<Shared> shared = std::move(m_shared);
    shared->owner = nullptr;
    // The device is cancelled, then done is awaited for at most kGiveUpWait.
    shared->device.Cancel();
    bool done, wrote;
    {
        std::unique_lock lock(shared->mutex);
        done = shared->finished.wait_for(lock, kGiveUpWait, [&] { return shared->done; });
        // Left behind, it writes nothing more.
        if (!done) shared->abandoned = true;
        wrote = shared->wrote;
    }
    // A finished worker is joined; one left behind is detached.
    if (done)
        m_worker.join();
    else
        m_worker.detach();  // it owns what it still uses; nothing of the view
    EndTransferUi();
    // A picture that was written before the cancel arrived still belongs to its animal.
    if (wrote && m_sheep) m_sheep->AddImage(m_path);
    m_sheep = CRefPtr<CSheep>();
}
