#pragma once
// The peak memory of another program, measured cleanly. A process forked from
// a benchmark that already holds a large scenario would count that memory as
// its own (the kernel keeps the largest resident size a process ever had,
// also before it started the program). So a small helper is forked at the
// start, before the benchmark grows, and it starts the programs.
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace velnor::bench {

class Spawner {
public:
    // Call first thing in main().
    Spawner()
    {
        if (pipe(request_) != 0 || pipe(reply_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0)
            Serve();
    }
    ~Spawner()
    {
        if (pid_ > 0) {
            close(request_[1]);
            waitpid(pid_, nullptr, 0);
        }
    }
    Spawner(const Spawner&) = delete;
    Spawner& operator=(const Spawner&) = delete;

    // Runs the program (standard output to /dev/null) and returns its peak
    // resident memory in MiB; negative when it failed.
    double PeakMiB(const std::vector<std::string>& args)
    {
        std::string message;
        for (const std::string& a : args)
            message += a + '\0';
        const std::uint32_t size = static_cast<std::uint32_t>(message.size());
        if (write(request_[1], &size, sizeof size) != sizeof size ||
            write(request_[1], message.data(), size) != static_cast<ssize_t>(size))
            return -1;
        double peak = -1;
        return read(reply_[0], &peak, sizeof peak) == sizeof peak ? peak : -1;
    }

private:
    [[noreturn]] void Serve()
    {
        close(request_[1]);
        close(reply_[0]);
        std::uint32_t size = 0;
        while (read(request_[0], &size, sizeof size) == sizeof size) {
            std::string message(size, '\0');
            if (read(request_[0], message.data(), size) != static_cast<ssize_t>(size))
                break;
            std::vector<char*> argv;
            for (std::size_t at = 0; at < message.size(); at = message.find('\0', at) + 1)
                argv.push_back(message.data() + at);
            argv.push_back(nullptr);
            double peak = -1;
            const pid_t child = fork();
            if (child == 0) {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                execv(argv[0], argv.data());
                _exit(127);
            }
            int status = 0;
            rusage usage{};
            if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
                WEXITSTATUS(status) == 0)
                peak = static_cast<double>(usage.ru_maxrss) / 1024; // ru_maxrss is in KiB
            if (write(reply_[1], &peak, sizeof peak) != sizeof peak)
                break;
        }
        _exit(0);
    }

    int request_[2]{-1, -1};
    int reply_[2]{-1, -1};
    pid_t pid_ = -1;
};

} // namespace velnor::bench
