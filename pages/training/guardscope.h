#pragma once

// Sets a flag for the lifetime of the scope; the room's period and minute
// guards, so a mirrored change does not come back as a new one.
class GuardScope
{
public:
    explicit GuardScope(bool &flag)
        : flag(flag)
        , previous(flag)
    {
        flag = true;
    }
    ~GuardScope() { flag = previous; }
    GuardScope(const GuardScope &) = delete;
    GuardScope &operator=(const GuardScope &) = delete;

private:
    bool &flag;
    bool previous;
};
