// SPDX-License-Identifier: MIT
#include "support/RecordingView.h"

#include <algorithm>

namespace rv::test {

// Copies the newest show before calling the hook, so the hook's argument stays valid even if the
// hook makes further show calls that grow shows and reallocate it.
void RecordingView::notifyShow()
{
    if (onShow) {
        const ShowCall call = shows.back();
        onShow(call);
    }
}

// The hooks and the queue are left as they are, and lastNet goes back to a default NetRecord.
void RecordingView::reset()
{
    calls.clear();
    deviceRows.clear();
    selectedMacs.clear();
    shows.clear();
    refreshes.clear();
    boxes.clear();
    progress.clear();
    lastNet = NetRecord{};
    datagramsDispatched = 0;
}

void RecordingView::addDeviceRow(const DeviceRecord& device)
{
    calls.push_back("addDeviceRow:" + device.macText());
    // Inserting at the front keeps the newest device first: adding A and then B leaves deviceRows
    // as {B, A}.
    deviceRows.insert(deviceRows.begin(), device);
}

void RecordingView::clearDeviceRows()
{
    calls.emplace_back("clearDeviceRows");
    deviceRows.clear();
}

void RecordingView::showSelectedMac(const std::string& dashedMac)
{
    calls.push_back("showSelectedMac:" + dashedMac);
    selectedMacs.push_back(dashedMac);
}

// lastNet is assigned only after notifyShow, so an onShow hook that reads lastNet during this call
// still sees the previous record.
void RecordingView::showNetRecord(const NetRecord& record)
{
    calls.emplace_back("show:net");
    shows.push_back({"net", 0});
    notifyShow();
    lastNet = record;
}

void RecordingView::showBaseRecord(const BaseRecord&)
{
    calls.emplace_back("show:base");
    shows.push_back({"base", 0});
    notifyShow();
}

void RecordingView::showGprsRecord(const GprsRecord&)
{
    calls.emplace_back("show:gprs");
    shows.push_back({"gprs", 0});
    notifyShow();
}

// The index appears both in the call line and in the ShowCall: showChannel(2, …) records
// "show:channel:2" and {"channel", 2}.
void RecordingView::showChannel(std::size_t index, const ChannelRecord&)
{
    calls.push_back("show:channel:" + std::to_string(index));
    shows.push_back({"channel", index});
    notifyShow();
}

void RecordingView::showRelay(std::size_t index, const RelayRecord&)
{
    calls.push_back("show:relay:" + std::to_string(index));
    shows.push_back({"relay", index});
    notifyShow();
}

void RecordingView::showSlot(std::size_t index, const ModbusSlotRecord&)
{
    calls.push_back("show:slot:" + std::to_string(index));
    shows.push_back({"slot", index});
    notifyShow();
}

void RecordingView::showLedRecord(const LedRecord&)
{
    calls.emplace_back("show:led");
    shows.push_back({"led", 0});
    notifyShow();
}

// The log's text is read once and used for both the call line and refreshes.
void RecordingView::refresh(const InfoLog& infoLog)
{
    std::string text = infoLog.text();
    calls.push_back("refresh:" + text);
    refreshes.push_back(std::move(text));
}

// The box is recorded before the hook runs, so the hook already finds it at boxes.back().
void RecordingView::messageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                               MessageOwner owner)
{
    calls.push_back("messageBox:" + text);
    boxes.push_back({text, caption, icon, owner});
    if (onMessageBox) {
        const MessageBoxCall call = boxes.back(); // the hook may open further boxes
        onMessageBox(call);
    }
}

void RecordingView::setProgressText(const std::string& text)
{
    calls.push_back("progress:" + text);
    progress.push_back(text);
}

// Looks for a whole progress text equal to text, not a substring of one.
bool RecordingView::hasProgress(const std::string& text) const
{
    return std::find(progress.begin(), progress.end(), text) != progress.end();
}

} // namespace rv::test
