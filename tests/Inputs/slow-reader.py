# slow-reader.py TOOL ARG...: runs a tool that writes to the FIFO "pipe", reads a byte of it and
# then nothing, interrupts the tool once the pipe is full, and prints its status and messages.
import os, signal, subprocess, sys, time
os.mkfifo("pipe")
tool = subprocess.Popen(sys.argv[1:], stderr=subprocess.PIPE, text=True)
# Not blocking, so that a tool that ends before it writes can't leave the reader waiting.
reader = os.open("pipe", os.O_RDONLY | os.O_NONBLOCK)
deadline = time.monotonic() + 10
while tool.poll() is None and time.monotonic() < deadline:
    try:
        if os.read(reader, 1):
            time.sleep(0.2)  # for the pipe to fill
            tool.send_signal(signal.SIGINT)
            break
    except BlockingIOError:
        pass
    time.sleep(0.01)
try:
    errors = tool.communicate(timeout=10)[1]
except subprocess.TimeoutExpired:
    tool.kill()
    sys.exit("the tool did not stop")
print(f"status {tool.returncode}\n{errors.strip()}")
