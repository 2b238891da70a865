#pragma once

// The answers of the update question; 0 is a dismissed question.
namespace UpdateChoice
{
enum
{
    dismissed = 0,
    updateNow = 1,
    skipVersion = 2,
    remindMeLater = 3
};
}
