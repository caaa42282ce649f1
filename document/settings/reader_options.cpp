/*
 * Translates between a serial port's DCB record and the port settings dialog's choices, and keeps
 * the EID reader options page's state apart from its window. CEIDReaderOptionsModel copies the
 * manager's port, maker, model and COMMCONFIG when it is constructed. Init then fills the maker,
 * model and port lists and decides which controls are enabled. The Select methods change the
 * choice, clear the verified flag and recompute whether Configure and Test are enabled. Test
 * applies a new port's defaults once before asking the manager to test the device, and Apply saves
 * only a verified choice, running Test first when needed.
 */
#include "document/settings/reader_options.h"

#include "document/core/reader_manager.h"
#include "platform/host.h"

namespace {

// String resource numbers shown by CvlMessageBox or returned by CheckLeave; kTestMode is handed to
// TestDevice as it stands.
constexpr unsigned IDS_NO_PORTS = 11;
constexpr unsigned IDS_SELECT_MAKER = 189;
constexpr unsigned IDS_SELECT_MODEL = 190;
constexpr uint32_t kTestMode = 3;

// Gives the position of the first equal entry, or -1; Init reads -1 as a stored name that the list
// no longer holds.
int IndexOf(const std::vector<WString>& list, const WString& text) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == text) return int(i);
    return -1;
}

// Reads a multi-bit field of the DCB flags, such as RTS control, by masking and then shifting
// down. WithField replaces such a field, and masks the shifted value so it cannot spill into the
// neighbouring flags.
uint32_t Field(uint32_t flags, uint32_t mask, uint32_t shift) { return (flags & mask) >> shift; }
uint32_t WithField(uint32_t flags, uint32_t mask, uint32_t shift, uint32_t value) {
    return (flags & ~mask) | ((value << shift) & mask);
}

}  // namespace

// Hardware flow wins: CTS output flow or RTS handshake gives FlowHardware even when XON/XOFF bits
// are also set. Only a record with neither of those gets FlowXonXoff or FlowNone.
CPortSettings CPortSettings::FromDcb(const DCB& dcb) {
    CPortSettings s;
    s.baud = dcb.BaudRate;
    s.dataBits = dcb.ByteSize;
    s.parity = dcb.Parity;
    s.stopBits = dcb.StopBits;
    if ((dcb.flags & DCB_fOutxCtsFlow) ||
        Field(dcb.flags, DCB_fRtsControlMask, DCB_fRtsControlShift) == RTS_CONTROL_HANDSHAKE)
        s.flow = FlowHardware;
    else if (dcb.flags & (DCB_fOutX | DCB_fInX))
        s.flow = FlowXonXoff;
    else
        s.flow = FlowNone;
    return s;
}

void CPortSettings::ApplyTo(DCB& dcb) const {
    dcb.BaudRate = baud;
    dcb.ByteSize = dataBits;
    dcb.Parity = parity;
    dcb.StopBits = stopBits;
    uint32_t flags = dcb.flags;
    // The parity-check flag follows the parity value, so odd, even, mark or space each turn it on.
    if (parity != 0)
        flags |= DCB_fParity;
    else
        flags &= ~DCB_fParity;
    // RTS control is read before the flow bits are cleared, so the cases below can see a handshake
    // left by an earlier hardware choice. DSR output flow is cleared here for every choice, and no
    // case sets it again.
    const uint32_t rts = Field(flags, DCB_fRtsControlMask, DCB_fRtsControlShift);
    flags &= ~(DCB_fOutxCtsFlow | DCB_fOutxDsrFlow | DCB_fOutX | DCB_fInX);
    switch (flow) {
        case FlowHardware:
            flags |= DCB_fOutxCtsFlow;
            flags = WithField(flags, DCB_fRtsControlMask, DCB_fRtsControlShift, RTS_CONTROL_HANDSHAKE);
            break;
        case FlowXonXoff:
            flags |= DCB_fOutX | DCB_fInX;
            // XON/XOFF shares FlowNone's RTS handling: a leftover handshake becomes plain enable,
            // and every other RTS mode is kept as it was.
            [[fallthrough]];
        case FlowNone:
            // RTS toggle has no terminal setting: it stays in the record as it was.
            if (rts == RTS_CONTROL_HANDSHAKE)
                flags = WithField(flags, DCB_fRtsControlMask, DCB_fRtsControlShift, RTS_CONTROL_ENABLE);
            break;
    }
    dcb.flags = flags;
}

// Holds a snapshot of the manager's settings; changes stay in this object until Apply calls
// SaveSettings.
CEIDReaderOptionsModel::CEIDReaderOptionsModel(CEIDReaderManager& manager)
    : m_manager(manager),
      m_config(manager.GetCommConfig()),
      m_strPort(manager.GetPortName()),
      m_strMaker(manager.GetManufacturer()),
      m_strModel(manager.GetModel()) {}

// The maker list starts with kSelectMaker, so maker index 0 means that none is chosen. An empty
// stored maker or model disables the later lists. A stored name missing from its list gives index
// -1, and the Get methods then fall back to the stored name.
void CEIDReaderOptionsModel::Init() {
    CCvlWaitCursor wait;
    m_makers = {kSelectMaker};
    for (auto& maker : m_manager.EnumReaderMakers()) m_makers.push_back(maker);
    if (m_strMaker.empty()) {
        m_bModelEnabled = false;
        m_bPortEnabled = false;
        m_nMaker = 0;
    } else {
        m_nMaker = IndexOf(m_makers, m_strMaker);
    }
    if (m_makers.size() == 1) m_bMakerEnabled = false;
    m_models = {kSelectModel};
    // When a maker is stored, its models replace the whole list, kSelectModel entry included, and
    // FillModels resets the model index to -1 before the lookup below.
    if (!m_manager.GetManufacturer().empty()) FillModels(m_manager.GetManufacturer());
    if (m_strModel.empty()) {
        m_bModelEnabled = false;
        m_bPortEnabled = false;
        m_nModel = -1;
    } else {
        m_nModel = IndexOf(m_models, m_strModel);
    }

    m_portFriendly.clear();
    m_portNames.clear();
    const auto ports = m_manager.EnumComPorts();
    if (ports.empty()) {
        CvlMessageBox(IDS_NO_PORTS);
        m_bPortEnabled = false;
    }
    // Holds the stored port's position among the ports just enumerated; it stays -1 when that port
    // is absent now.
    int remembered = -1;
    for (const auto& [name, friendly] : ports) {
        if (name == m_strPort) remembered = int(m_portNames.size());
        m_portFriendly.push_back(friendly);
        m_portNames.push_back(name);
    }
    if (!m_strPort.empty())
        m_nPort = remembered;
    else
        m_bPortEnabled = false;
    UpdateButtons();
}

void CEIDReaderOptionsModel::FillModels(const WString& maker) {
    m_models = m_manager.EnumReaderModels(maker);
    m_nModel = -1;
}

// Configure needs a port and a model. Test also needs a listed maker, because index 0 is the
// prompt entry and -1 is an unlisted stored maker.
void CEIDReaderOptionsModel::UpdateButtons() {
    const bool port = m_nPort >= 0;
    const bool model = m_nModel >= 0;
    m_bConfigureEnabled = port && model;
    m_bTestEnabled = port && m_nMaker > 0 && model;
}

void CEIDReaderOptionsModel::SelectMaker(int index) {
    if (index < 0 || index >= int(m_makers.size())) return;
    m_nMaker = index;
    m_strMaker = m_makers[size_t(index)];
    // The prompt entry clears the model and the port and disables both lists; any other maker
    // reloads its models. In both cases the model name is cleared so that a model of another maker
    // is not kept.
    if (index == 0) {
        m_nModel = -1;
        m_bModelEnabled = false;
        m_nPort = -1;
        m_strPort.clear();
        m_bPortEnabled = false;
    } else {
        m_bModelEnabled = true;
        FillModels(m_strMaker);
    }
    m_strModel.clear();
    UpdateButtons();
    m_bModified = true;
    m_bVerified = false;
}

void CEIDReaderOptionsModel::SelectModel(int index) {
    if (index >= 0 && index < int(m_models.size())) {
        m_nModel = index;
        m_strModel = m_models[size_t(index)];
        // A new model asks for a fresh port choice. m_strPort is kept, so GetPortName still
        // returns the earlier port until another is picked.
        m_bPortEnabled = !m_portNames.empty();
        m_nPort = -1;
    } else {
        m_nModel = -1;
        m_strModel.clear();
        m_bPortEnabled = false;
    }
    UpdateButtons();
    m_bVerified = false;
    m_bModified = true;
}

void CEIDReaderOptionsModel::SelectPort(int index) {
    if (index < 0 || index >= int(m_portNames.size())) return;
    m_nPort = index;
    m_strPort = m_portNames[size_t(index)];
    UpdateButtons();
    m_bModified = true;
    // Marks the port as new so that the next Test loads its default comm settings.
    m_bPortChanged = true;
    m_bVerified = false;
}

// Whether the dialog was accepted or not, the choice must be tested again.
void CEIDReaderOptionsModel::OnConfigured(bool accepted) {
    if (accepted) m_bModified = true;
    m_bVerified = false;
}

// A stored port, maker or model that is not listed now (unplugged, unregistered) stays the choice
// until another is made, so that applying the page unchanged does not lose it.
WString CEIDReaderOptionsModel::GetPortName() const {
    return m_nPort >= 0 ? m_portNames[size_t(m_nPort)] : m_strPort;
}

WString CEIDReaderOptionsModel::GetMaker() const {
    // Index 0 is the prompt, which is stored as an empty maker; -1 falls back to the stored name.
    if (m_nMaker == 0) return {};
    return m_nMaker > 0 ? m_makers[size_t(m_nMaker)] : m_strMaker;
}

WString CEIDReaderOptionsModel::GetModel() const {
    return m_nModel >= 0 ? m_models[size_t(m_nModel)] : m_strModel;
}

bool CEIDReaderOptionsModel::Test() {
    const WString port = GetPortName();
    // A new port starts from its defaults once; settings made with Configure after that stay.
    if (m_bPortChanged && !GetMaker().empty() && !port.empty()) {
        // The defaults overwrite m_config before the test, so settings made with Configure before
        // this port was chosen are replaced.
        m_manager.ApplyDefaultCommConfig(GetMaker(), GetModel(), port, m_config);
        m_bPortChanged = false;
    }
    m_bVerified = m_manager.TestDevice(GetMaker(), GetModel(), port, m_config, kTestMode);
    return m_bVerified;
}

bool CEIDReaderOptionsModel::Apply() {
    // An already verified choice is saved without another test. Otherwise a failed test stops the
    // save and leaves the page modified.
    if (!m_bVerified && !Test()) return false;
    m_manager.SaveSettings(GetMaker(), GetModel(), GetPortName(), m_config);
    m_bModified = false;
    return true;
}

// With no port selected, the page may be left whatever the maker and model are. With a port, a
// missing maker is reported before a missing model.
unsigned CEIDReaderOptionsModel::CheckLeave() const {
    if (m_nPort < 0) return 0;
    if (m_nMaker <= 0) return IDS_SELECT_MAKER;
    if (m_nModel < 0) return IDS_SELECT_MODEL;
    return 0;
}
