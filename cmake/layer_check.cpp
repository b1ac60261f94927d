// Links one library of the tool whole, with nothing above it (see CMakeLists.txt).
int main()
{
    return 0;
}
