/*
 * Runs the encoder model behind the master side of a pseudo-terminal on a background thread.
 * Simulator's public calls forward to Impl, which one mutex guards. serve opens the pty and starts
 * run. run polls the master and a wake pipe and feeds each received byte through onByte to the
 * frame parser and the model. reply shapes each answer by the active fault and queues it in
 * pending, and flushDue writes the due head of that queue. halt must come before serve again: it
 * stops and joins the thread, then closes the pty.
 */
#include "sim/palvo_sim.h"
#include "sim/encoder_model.h"
#include "sim/frame_parser.h"
#include "sim/line_settings.h"
#include "sim/pty_device.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <thread>
#include <unistd.h>

namespace palvo {

// State shared by the serving thread and the public calls; the members that mutex guards are read
// and written only while it is held.
struct Simulator::Impl {
    // origin is taken here, so every log time and due time counts from construction, and a restart
    // keeps the same clock.
    explicit Impl(const SimConfig &config)
        : model(config), baud(config.baud), origin(std::chrono::steady_clock::now())
    {
    }

    double nowMs() const
    {
        // Milliseconds as a double, so sub-millisecond wire times such as 0.52 ms are not rounded
        // away.
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin).count();
    }

    bool serve();   // opens a pty, points the link, starts the thread
    void halt();    // stops the thread and closes the pty
    void run();
    void onByte(uint8_t byte, double now);
    void reply(std::vector<uint8_t> bytes, double now, bool faultsApply = true);
    std::vector<uint8_t> garbage(size_t length);
    void flushDue(double now);
    int pollTimeout(double now) const;

    mutable std::mutex mutex;   // guards everything below except the thread handle
    EncoderModel model;
    FrameParser parser;
    int baud;
    // Last rate read from the pty's line settings; when a read fails it keeps the previous value.
    int lastSeenBaud = 0;
    // onByte appends only when the rate differs from the last entry, so bytes at 9600, 9600,
    // 115200 are stored as 9600, 115200.
    std::vector<int> baudHistory;
    std::vector<LoggedByte> log;
    std::vector<TakenFrame> frames;
    Fault fault = Fault::None;
    // Answers still to be faulted: a positive count is decremented in reply, and a negative one
    // never reaches zero, so that fault stays until setFault changes it.
    int faultCount = 0;
    int faultParam = 0;
    struct Pending {
        double dueMs;
        std::vector<uint8_t> bytes;
    };
    // Replies waiting for their due time; flushDue writes from the front and stops at the first
    // entry that is not yet due.
    std::deque<Pending> pending;
    std::mt19937 noise{20240611};   // fixed seed: runs repeat

    const std::chrono::steady_clock::time_point origin;
    std::string linkPath;
    PtyDevice pty;
    std::string devicePath;
    std::thread thread;
    // Self-pipe: run polls [0], and halt writes to [1] so that a poll with timeout -1 still
    // returns.
    int wake[2] = {-1, -1};
    // Atomic because halt clears it from another thread while run reads it without the mutex.
    std::atomic<bool> running{false};
    bool closeRequested = false;   // a HangUp fault fired; the thread closes the pty
};

bool Simulator::Impl::serve()
{
    // If no pty can be opened, this returns before any link, pipe or thread is set up.
    if (!pty.open())
        return false;
    {
        std::lock_guard lock(mutex);
        devicePath = pty.slavePath();
        // Reset so a half-received frame or a reply queued before a hang-up does not carry over to
        // the new pty.
        parser.reset();
        pending.clear();
    }
    // An empty link path serves the device path alone.
    if (!linkPath.empty() && !pointLink(linkPath, pty.slavePath())) {
        pty.close();
        return false;
    }
    // Non-blocking so halt's single wake write cannot stall; close-on-exec keeps the pipe out of
    // child processes.
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        pty.close();
        return false;
    }
    // Set before the thread starts; otherwise run's loop condition could be false on entry.
    running = true;
    thread = std::thread([this] { run(); });
    return true;
}

void Simulator::Impl::halt()
{
    // Only when serve got as far as starting a thread; after a HangUp fault the thread has already
    // left run but is still joinable and is joined here.
    if (thread.joinable()) {
        running = false;
        char b = 1;
        // Wakes a poll that is blocked with no timeout; the byte is never read, because the pipe
        // is closed below.
        [[maybe_unused]] ssize_t n = ::write(wake[1], &b, 1);
        thread.join();
    }
    // Reset to -1 so a second halt, such as the destructor's after stop, does not close the same
    // descriptors twice.
    for (int &fd : wake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    std::lock_guard lock(mutex);
    pty.close();
    pending.clear();
    parser.reset();
}

// Time in whole ms to the head of pending: -1 blocks while nothing is queued, and 0 means the head
// is already due. Otherwise the time is rounded up, so 2.3 ms left gives 3 and the loop never
// wakes early.
int Simulator::Impl::pollTimeout(double now) const
{
    if (pending.empty())
        return -1;
    double wait = pending.front().dueMs - now;
    return wait <= 0 ? 0 : int(std::ceil(wait));
}

void Simulator::Impl::run()
{
    // Read once: halt closes the pty only after joining this thread, and the HangUp path leaves
    // the loop right after closing it.
    const int master = pty.master();
    while (running) {
        int timeout;
        {
            std::lock_guard lock(mutex);
            timeout = pollTimeout(nowMs());
        }
        pollfd fds[2] = {{master, POLLIN, 0}, {wake[0], POLLIN, 0}};
        int n = ::poll(fds, 2, timeout);
        // EINTR goes round the loop again; any other poll error ends the thread.
        if (n < 0 && errno != EINTR)
            break;
        // halt cleared running and wrote the wake byte, so the thread leaves without reading or
        // flushing.
        if (!running)
            break;
        if (n > 0 && (fds[0].revents & POLLIN)) {
            uint8_t buf[256];
            // At most 256 bytes per wake; anything left makes the next poll return at once.
            ssize_t got = ::read(master, buf, sizeof buf);
            if (got > 0) {
                std::lock_guard lock(mutex);
                const double now = nowMs();
                // One timestamp for the whole chunk, so bytes read together are logged with the
                // same time.
                for (ssize_t i = 0; i < got; ++i)
                    onByte(buf[i], now);
            }
        } else if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
            // Cannot happen while our own slave handle is open; do not spin if it does.
            ::poll(fds + 1, 1, 10);
        }
        std::lock_guard lock(mutex);
        // Set by a HangUp fault in reply: the master is closed here, in the thread that polls it,
        // and the link is removed, so the tool's next writes fail and serving() reports false.
        if (closeRequested) {
            closeRequested = false;
            pending.clear();
            parser.reset();
            pty.close();
            removeLink(linkPath);
            running = false;
            break;
        }
        // Runs after every wake, so a reply whose time came during the poll is written even when
        // no new input arrived.
        flushDue(nowMs());
    }
}

void Simulator::Impl::onByte(uint8_t byte, double now)
{
    // Every byte is logged first, even one that arrives at a wrong rate.
    log.push_back({byte, now});

    LineSettings line;
    // The tool's termios settings on the slave are read through the master, which gives the rate
    // the tool chose.
    if (readLineSettings(pty.master(), line))
        lastSeenBaud = line.baud;
    if (baudHistory.empty() || baudHistory.back() != lastSeenBaud)
        baudHistory.push_back(lastSeenBaud);

    // Example: the tool set 9600 while baud is 115200, so the parser restarts; a frame is parsed
    // only if all its bytes arrive at the right rate.
    if (line.baud != baud || !line.is8N1()) {
        // At a wrong rate or format the encoder's UART sees framing errors,
        // not bytes: nothing is parsed, and the line at most carries noise.
        parser.reset();
        // 1 to 8 noise bytes per received byte, sent with faults exempt.
        if (model.config().garbageAtWrongBaud)
            reply(garbage(1 + noise() % 8), now, false);
        return;
    }

    FrameParser::Item item = parser.take(byte, now);
    // Configuration frames change the model and are recorded for tests; a command gets an answer
    // only when the model returns bytes.
    if (item.kind == FrameParser::Item::Frame) {
        model.applyFrame(item.letter, item.value, now);
        frames.push_back({item.letter, item.value, now});
    } else if (item.kind == FrameParser::Item::Command) {
        std::vector<uint8_t> answer = model.answer(item.command, now);
        if (!answer.empty())
            reply(std::move(answer), now);
    }
}

std::vector<uint8_t> Simulator::Impl::garbage(size_t length)
{
    // High-bit bytes, as framing errors tend to read: never a valid echo.
    std::vector<uint8_t> bytes(length);
    for (uint8_t &b : bytes)
        b = uint8_t(0x80 | (noise() & 0x7F));
    return bytes;
}

void Simulator::Impl::reply(std::vector<uint8_t> bytes, double now, bool faultsApply)
{
    double due = now;
    // Example: 5 reply bytes at 115200 wait (5 + 1) × 10000 / 115200 ≈ 0.52 ms. The baud > 0 test
    // avoids a division by zero after setBaud(0).
    if (model.config().wireTime && baud > 0)   // 10 bits a byte at 8N1
        due += double(bytes.size() + 1) * 10000.0 / baud;
    bool split = false, noiseAfter = false;
    const int param = faultParam;
    // faultsApply is false only for wrong-rate noise, and a count of zero never applies a fault.
    if (faultsApply && fault != Fault::None && faultCount != 0) {
        switch (fault) {
        case Fault::Silent:
            bytes.clear();
            break;
        case Fault::Short:
            bytes.pop_back();
            break;
        case Fault::Extra:
            bytes.push_back(0x55);
            break;
        case Fault::WrongEcho:
            bytes[0] = uint8_t(bytes[0] ^ 0xFF);
            break;
        case Fault::Delay:
            // Replaces the wire time: the answer is due faultParam ms after the byte that
            // completed the command.
            due = now + faultParam;
            break;
        case Fault::Garbage:
            bytes = garbage(bytes.size());
            break;
        case Fault::HangUp:
            bytes.clear();
            // run closes the pty after this chunk of input is processed, so the tool gets no
            // answer and then a dead line.
            closeRequested = true;
            break;
        case Fault::Split:
            split = true;
            break;
        case Fault::Noise:
            noiseAfter = true;
            break;
        case Fault::None:
            break;
        }
        // Example: a count of 2 faults two answers, and the third goes out unchanged.
        if (faultCount > 0 && --faultCount == 0)
            fault = Fault::None;
    }
    // Silent and HangUp end here, with nothing queued.
    if (bytes.empty())
        return;
    // One answer after the other, as a single UART sends them.
    if (!pending.empty())
        due = std::max(due, pending.back().dueMs);
    // Example: 3 bytes with param 5 are due at due, due + 5 and due + 10.
    if (split) {
        for (size_t i = 0; i < bytes.size(); ++i)
            pending.push_back({due + double(i) * param, {bytes[i]}});
    } else {
        pending.push_back({due, std::move(bytes)});
    }
    if (noiseAfter)
        pending.push_back({pending.back().dueMs + 3, garbage(4 + noise() % 12)});
    // Without wire time or a delay fault, due equals now, so the answer is written at once.
    flushDue(now);
}

void Simulator::Impl::flushDue(double now)
{
    // Stops at the first entry still in the future; entries behind it wait even when their own
    // time has passed.
    while (!pending.empty() && pending.front().dueMs <= now) {
        const std::vector<uint8_t> &bytes = pending.front().bytes;
        // A full input queue on the tool's side loses the rest, like an overrun.
        [[maybe_unused]] ssize_t n = ::write(pty.master(), bytes.data(), bytes.size());
        // Popped whether or not the write took all of the bytes.
        pending.pop_front();
    }
}

// ---------------------------------------------------------------------------

Simulator::Simulator(const SimConfig &config) : d(std::make_unique<Impl>(config)) {}

Simulator::~Simulator()
{
    // Joins the thread before Impl is freed, since run uses Impl's members.
    stop();
}

bool Simulator::start(const std::string &linkPath)
{
    // Any earlier serve is ended, and its link removed, before the new link path is stored.
    stop();
    d->linkPath = linkPath;
    return d->serve();
}

void Simulator::stop()
{
    // halt comes first, so the link is removed only after nothing serves the pty any more.
    d->halt();
    removeLink(d->linkPath);
}

std::string Simulator::devicePath() const
{
    std::lock_guard lock(d->mutex);
    return d->devicePath;
}

std::string Simulator::portPath() const
{
    // Without a link, the tool must be pointed at the /dev/pts device itself.
    if (!d->linkPath.empty())
        return d->linkPath;
    return devicePath();
}

void Simulator::hangUp()
{
    // linkPath stays set, so restart points the same path at the new pty.
    d->halt();
    removeLink(d->linkPath);
}

bool Simulator::serving() const
{
    std::lock_guard lock(d->mutex);
    return d->pty.isOpen();
}

void Simulator::setMultiturn(bool multiturn)
{
    std::lock_guard lock(d->mutex);
    d->model.setMultiturn(multiturn);
}

bool Simulator::restart()
{
    // halt keeps the model, log, frames and baud history; halt and serve reset only the parser and
    // the queued replies.
    d->halt();
    return d->serve();
}

void Simulator::setBaud(int baud)
{
    std::lock_guard lock(d->mutex);
    d->baud = baud;
}

int Simulator::appliedBaud() const
{
    std::lock_guard lock(d->mutex);
    LineSettings line;
    // Reads the line now, so a rate the tool set without sending a byte still shows; baudHistory
    // is not updated here.
    if (d->pty.isOpen() && readLineSettings(d->pty.master(), line))
        d->lastSeenBaud = line.baud;
    return d->lastSeenBaud;
}

std::vector<int> Simulator::baudHistory() const
{
    std::lock_guard lock(d->mutex);
    return d->baudHistory;
}

void Simulator::clearBaudHistory()
{
    std::lock_guard lock(d->mutex);
    d->baudHistory.clear();
}

void Simulator::setPosition(uint16_t counts)
{
    std::lock_guard lock(d->mutex);
    d->model.setPosition(counts, d->nowMs());
}

uint16_t Simulator::position() const
{
    std::lock_guard lock(d->mutex);
    // Queried with the current time, because the model works out position and turns for the time
    // it is given.
    return d->model.position(d->nowMs());
}

void Simulator::setTurns(int16_t turns)
{
    std::lock_guard lock(d->mutex);
    d->model.setTurns(turns, d->nowMs());
}

int16_t Simulator::turns() const
{
    std::lock_guard lock(d->mutex);
    return d->model.turns(d->nowMs());
}

void Simulator::setSpeed(double countsPerSecond)
{
    std::lock_guard lock(d->mutex);
    d->model.setSpeed(countsPerSecond, d->nowMs());
}

void Simulator::setErrorBit(bool active)
{
    std::lock_guard lock(d->mutex);
    d->model.errorActive = active;
}

void Simulator::setWarningBit(bool active)
{
    std::lock_guard lock(d->mutex);
    d->model.warningActive = active;
}

void Simulator::setDetailedStatus(uint8_t status)
{
    std::lock_guard lock(d->mutex);
    d->model.detailedStatus = status;
}

void Simulator::setTemperature(int16_t tenths)
{
    std::lock_guard lock(d->mutex);
    d->model.temperature = tenths;
}

void Simulator::setCalStatus(uint8_t status)
{
    std::lock_guard lock(d->mutex);
    d->model.setCalStatus(status);
}

uint8_t Simulator::calStatus() const
{
    std::lock_guard lock(d->mutex);
    return d->model.calStatus(d->nowMs());
}

void Simulator::setCalibration(int delayMs, uint8_t resultStatus, bool never)
{
    std::lock_guard lock(d->mutex);
    d->model.setCalibration(delayMs, resultStatus, never);
}

void Simulator::setCalibrationDelay(int delayMs)
{
    std::lock_guard lock(d->mutex);
    d->model.setCalibrationDelay(delayMs);
}

int32_t Simulator::zeroOffset() const
{
    std::lock_guard lock(d->mutex);
    return d->model.zeroOffset();
}

int Simulator::saves() const
{
    std::lock_guard lock(d->mutex);
    return d->model.saves;
}

int Simulator::factoryResets() const
{
    std::lock_guard lock(d->mutex);
    return d->model.factoryResets;
}

int Simulator::calibrationStarts() const
{
    std::lock_guard lock(d->mutex);
    return d->model.calibrationStarts;
}

std::vector<TakenFrame> Simulator::frames() const
{
    std::lock_guard lock(d->mutex);
    return d->frames;
}

void Simulator::setFault(Fault fault, int count, int faultParam)
{
    std::lock_guard lock(d->mutex);
    // A count of 0 clears the fault at once.
    d->fault = count == 0 ? Fault::None : fault;
    d->faultCount = count;
    d->faultParam = faultParam;
}

std::vector<LoggedByte> Simulator::log() const
{
    std::lock_guard lock(d->mutex);
    return d->log;
}

// Bytes in arrival order, including those received at a wrong rate.
std::string Simulator::received() const
{
    std::lock_guard lock(d->mutex);
    std::string bytes;
    bytes.reserve(d->log.size());
    for (const LoggedByte &b : d->log)
        bytes.push_back(char(b.byte));
    return bytes;
}

double Simulator::elapsedMs() const
{
    return d->nowMs();
}

void Simulator::clearLog()
{
    std::lock_guard lock(d->mutex);
    d->log.clear();
}

}   // namespace palvo
