// Program entry of the runner.
int main() { return 0; }
