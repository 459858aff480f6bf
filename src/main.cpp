// The entry routine: the run's steps (run.hpp) over this system's calls.

#include "descriptor_streams.hpp"
#include "run.hpp"

int main()
{
    return array_sort::run(array_sort::system_calls());
}
