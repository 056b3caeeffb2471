// Corrections of the platform object's worker: a stack applied to the preview at once or to the
// full size on the apply queue, where each new request cancels the older ones.
#include "LMVPlatformObject.h"

#include "LMVPlatformImpl.h"
#include "ParametersLVStack.h"
#include "PrecalcParams.h"
#include "SerialQueue.h"
#include "StackedCorrection.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

bool LMVPlatformObject::applyCallBackInternal(int step, int total, void* self)
{
    auto* object = static_cast<LMVPlatformObject*>(self);
    SerialQueue* current = SerialQueue::currentQueue();
    {
        std::lock_guard<std::mutex> lock(object->m_queueLock);
        if (!current || current != object->m_applyQueue.get())
            return false;
    }
    LMVProgressCallback callback;
    void* userData;
    {
        std::lock_guard<std::mutex> lock(object->m_callbackLock);
        callback = object->m_callBack;
        userData = object->m_callbackUserData;
    }
    if (callback && userData && callback(step, total, userData))
        return true;
    return current->runningOperationIsCancelled();
}

void LMVPlatformObject::updateDetector(LMVDetector* out, bool done)
{
    if (!out)
        return;
    if (done && m_lastDetector.bDone) {
        if (m_precalc) {
            int version = 0;
            bool detected = false, monolith = false;
            m_precalc->getCartoonDetection(m_lastDetector.CartoonDetectors, &m_lastDetector.CartoonThreshold,
                                           &m_lastDetector.CartoonValue, &version, &detected, &monolith);
            m_lastDetector.CartoonVersion = version;
            m_lastDetector.CartoonDetected = detected;
            m_lastDetector.MonolithDetected = monolith;
        }
        *out = m_lastDetector;
    } else {
        *out = LMVDetector{};
    }
}

bool LMVPlatformObject::applyCorrection(ParametersLVStack* params, LMVDetector* detector, bool needFull)
{
    // A null stack has nothing to render.
    if (!params) {
        if (detector)
            *detector = LMVDetector{};
        return false;
    }
    waitForPrecalc();

    const bool lowRes = m_bLowRes;
    std::unique_lock<std::recursive_mutex> reload(m_reloadMutex, std::defer_lock);
    if (lowRes) {
        // On the apply queue a load may hold the mutex while it waits for this queue: give up
        // when cancelled instead of waiting for it.
        const bool onQueue = SerialQueue::currentQueue() != nullptr;
        while (!reload.try_lock()) {
            if (onQueue && SerialQueue::currentOperationIsCancelled())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(onQueue ? 1 : 0));
        }
    }
    prepareBGMask(params);
    const int total = 11 * params->numStackRuns();
    if (applyCallBackInternal(0, total, this))
        return false;

    std::lock_guard<std::mutex> render(m_renderLock);
    LMVDetector local{};
    LMVDetector* caller = detector ? detector : &local;
    const bool wantBG = caller->bDoBGDetection;
    updateDetector(caller, false);

    const bool full = needFull && !lowRes;
    Sized& s = full ? m_full : m_preview;
    if (!s.present || !m_precalc)
        return false;
    ParametersLVStack*& last = full ? m_lastAppliedParamsFull : m_lastAppliedParams;
    bool& lastValid = full ? m_lastValidFull : m_lastValid;
    const bool same = last && lastValid && last->IsEqual(params);
    const bool faceWork = params->doFB();
    if (wantBG) {
        caller->bDoBGDetection = true;
        m_lastDetector.bDoBGDetection = true;
        m_lastDetector.bDoneBGDetection = false;
    } else if (same && !faceWork) {
        updateDetector(caller, true);
        applyCallBackInternal(total + 1, total, this);
        return false;
    }

    bool made = false;
    LmvBitmap& corrected = correctedOf(s, &made);
    if (!made)
        std::memcpy(corrected.pixels.data(), s.original.pixels.data(), s.original.pixels.size());
    (full ? m_isFullColorCorrected : m_isColorCorrected) = false;
    // A rendering stopped from here on leaves the working pixels unfinished: it must not count
    // as applied, so an identical next request renders again.
    lastValid = false;
    if (applyCallBackInternal(1, total, this))
        return false;

    LumivantImageTransfer view = BitmapUtils::transferOf(s.corrected);
    const std::string camera = m_hasCameraModel ? m_cameraModel.substr(0, 511) : std::string();
    fillLutContextsInParams(params);
    const bool finished =
        applyCorrectionToBufferStacked(view, s.original.pixels.data(), params, m_precalc, &m_lastDetector, m_ISO,
                                       camera.c_str(), nullptr, 2, total, &applyCallBackInternal, this);
    // The pipeline answers false only when it was stopped.
    if (!finished)
        return false;
    // Kept with the request's own layer count, so an unchanged request compares equal.
    if (!last || last->layerCount != params->layerCount) {
        delete last;
        last = new ParametersLVStack(params->layerCount);
    }
    last->CopyParams(params);
    lastValid = true;
    const ParametersLV& base = params->layers[0];
    m_lastDetector.bNoiseDetected = m_precalc->noiseDetectedForPreset(base.presetNumber);
    m_lastDetector.bTintDetected = m_precalc->tintDetected(base.tintMethod);
    m_lastDetector.bDone = true;
    updateDetector(caller, true);
    applyCallBackInternal(total, total, this);
    return true;
}

bool LMVPlatformObject::applyCorrectionFullAsync(ParametersLVStack* params, LMVProgressCallback callback,
                                                 void* userData)
{
    // False when nothing is queued (no stack, no analysed image): no progress report will come.
    if (!params)
        return false;
    waitForPrecalc();
    if (!m_precalc)
        return false;
    // Owned by the queued operation: a cancelled one that never runs frees it too.
    auto copy = std::make_shared<ParametersLVStack>(4);
    copy->CopyParams(params);
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        if (!m_applyQueue)
            m_applyQueue = std::make_unique<SerialQueue>();
        // Without a worker nothing would run the request until someone waits: refused, so the
        // caller does not wait for a report that never comes.
        if (!m_applyQueue->ensureWorker())
            return false;
        m_applyQueue->cancelAllOperations();
        // Stored before the operation is queued: stored after, the new operation could report
        // to the previous request's callback and be stopped by it.
        {
            std::lock_guard<std::mutex> callbackLock(m_callbackLock);
            m_callBack = callback;
            m_callbackUserData = userData;
        }
        m_applyQueue->addOperation([this, copy] { applyAsyncInternal(copy.get()); });
    }
    return true;
}

void LMVPlatformObject::applyAsyncInternal(ParametersLVStack* copy)
{
    LMVDetector detector{};
    applyCorrection(copy, &detector, !m_bLowRes);
}

void LMVPlatformObject::prepareBGMask(ParametersLVStack* params)
{
    if (!params || params->layerCount < 1 || !params->layers[0].bgm_bEnabled)
        return;
    LMVParams base;
    params->layers[0].ToLMVParams(&base);
    const LMVParamsStack one{1, &base, nullptr, nullptr, nullptr, 0};
    getBGMaskforParams(&one, true);
}

unsigned char* LMVPlatformObject::getBGMaskforParams(const LMVParamsStack* params, bool fullRes, int* width,
                                                     int* height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (!params || !params->params || params->count < 1)
        return nullptr;
    const LMVParams* base = &params->params[0];
    auto answer = [&]() -> unsigned char* {
        unsigned char* mask = m_bgMaskManager ? m_bgMaskManager->getBGMask(base, fullRes) : nullptr;
        if (mask && width)
            *width = fullRes ? m_bgMaskManager->maskWidth() : m_bgMaskManager->previewWidth();
        if (mask && height)
            *height = fullRes ? m_bgMaskManager->maskHeight() : m_bgMaskManager->previewHeight();
        return mask;
    };
    {
        std::lock_guard<std::mutex> lock(m_bgMaskLock);
        if (!m_bgMaskManager)
            return nullptr;
        if (m_bgMaskManager->hasBGMask(base, fullRes))
            return answer();
    }
    // Making a mask reads the image, which waits for a load in progress: m_reloadMutex comes
    // before the keeper's lock. On a queue a load may hold it while it waits for that queue: give
    // up when cancelled instead of waiting.
    std::unique_lock<std::recursive_mutex> reload(m_reloadMutex, std::defer_lock);
    if (SerialQueue::currentQueue() == nullptr) {
        reload.lock();
    } else {
        while (!reload.try_lock()) {
            if (SerialQueue::currentOperationIsCancelled())
                return nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::lock_guard<std::mutex> lock(m_bgMaskLock);
    return answer();
}
