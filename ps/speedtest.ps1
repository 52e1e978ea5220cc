# Internet speed test: ping, download and upload against a public speed-test service, sending only filler data.
# C# 5 (the compiler of Windows PowerShell 5.1). Every wait is bounded by the phase's own window, so a
# stalled server ends a worker at the window's end instead of holding the test for the client time-out.
$src = @'
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Net.Http;
using System.Threading;
using System.Threading.Tasks;

public class KxSpeed : IDisposable
{
    private readonly HttpClient client;
    private readonly string baseUrl;
    private long downBytes;
    private long upBytes;

    public KxSpeed(string baseUrl)
    {
        this.baseUrl = baseUrl;
        client = new HttpClient();
        client.Timeout = TimeSpan.FromSeconds(30);
        client.DefaultRequestHeaders.TryAddWithoutValidation("User-Agent", "VorquelMantenimiento");
        // .NET Framework would wait for "100 Continue" before every upload body: a round trip per post.
        client.DefaultRequestHeaders.ExpectContinue = false;
    }

    public void Dispose()
    {
        client.Dispose();
    }

    // Median milliseconds of the timed requests, or -1 when none of them succeeded.
    public double Ping(int count)
    {
        List<double> times = new List<double>();
        for (int i = 0; i < count; i++)
        {
            bool ok = false;
            Stopwatch sw = Stopwatch.StartNew();
            try
            {
                using (HttpResponseMessage r = client.GetAsync(baseUrl + "__down?bytes=0").Result)
                {
                    ok = r.IsSuccessStatusCode;
                }
            }
            catch (Exception)
            {
                ok = false;
            }
            sw.Stop();
            // The first request also pays for setting up the connection.
            if (i > 0 && ok) times.Add(sw.Elapsed.TotalMilliseconds);
        }
        if (times.Count == 0) return -1;
        times.Sort();
        return times[times.Count / 2];
    }

    // Megabits per second over the window after the first second, or -1.
    public double Down(int seconds, int workers)
    {
        Interlocked.Exchange(ref downBytes, 0);
        long limit = seconds * 1000L;
        Stopwatch sw = Stopwatch.StartNew();
        Thread[] threads = new Thread[workers];
        for (int i = 0; i < workers; i++)
        {
            threads[i] = new Thread(delegate() { DownWorker(sw, limit); });
            threads[i].IsBackground = true;
            threads[i].Start();
        }
        // Connection set-up and slow start are not the line's speed.
        Thread.Sleep(1000);
        long warmBytes = Interlocked.Read(ref downBytes);
        double warmSeconds = sw.Elapsed.TotalSeconds;
        foreach (Thread t in threads) t.Join();
        long endBytes = Interlocked.Read(ref downBytes);
        double span = sw.Elapsed.TotalSeconds - warmSeconds;
        long got = endBytes - warmBytes;
        if (span <= 0.2 || got <= 0) return -1;
        return got * 8.0 / span / 1000000.0;
    }

    // Megabits per second over the whole phase, last posts included, or -1.
    public double Up(int seconds, int workers)
    {
        Interlocked.Exchange(ref upBytes, 0);
        byte[] body = new byte[1000000];
        new Random(7).NextBytes(body);
        long limit = seconds * 1000L;
        Stopwatch sw = Stopwatch.StartNew();
        Thread[] threads = new Thread[workers];
        for (int i = 0; i < workers; i++)
        {
            threads[i] = new Thread(delegate() { UpWorker(sw, limit, body); });
            threads[i].IsBackground = true;
            threads[i].Start();
        }
        foreach (Thread t in threads) t.Join();
        double total = sw.Elapsed.TotalSeconds;
        long sent = Interlocked.Read(ref upBytes);
        if (sent <= 0 || total <= 0) return -1;
        return sent * 8.0 / total / 1000000.0;
    }

    // Waits for a step of a worker until the window closes; false when the window closed first.
    private static bool InWindow(Task step, Stopwatch sw, long limit)
    {
        long left = limit - sw.ElapsedMilliseconds;
        if (left < 0) left = 0;
        return step.Wait((int)left);
    }

    // An error, or an answer that is not the download, ends this worker; the others go on.
    private void DownWorker(Stopwatch sw, long limit)
    {
        byte[] buf = new byte[65536];
        try
        {
            while (sw.ElapsedMilliseconds < limit)
            {
                using (CancellationTokenSource cts = new CancellationTokenSource())
                {
                    Task<HttpResponseMessage> get = client.GetAsync(baseUrl + "__down?bytes=50000000", HttpCompletionOption.ResponseHeadersRead, cts.Token);
                    if (!InWindow(get, sw, limit))
                    {
                        cts.Cancel();
                        return;
                    }
                    // Disposing the answer also aborts a read that is still waiting.
                    using (HttpResponseMessage r = get.Result)
                    {
                        if (!r.IsSuccessStatusCode) return;
                        Stream body = r.Content.ReadAsStreamAsync().Result;
                        while (sw.ElapsedMilliseconds < limit)
                        {
                            Task<int> read = body.ReadAsync(buf, 0, buf.Length);
                            if (!InWindow(read, sw, limit)) return;
                            int n = read.Result;
                            if (n <= 0) break;
                            Interlocked.Add(ref downBytes, n);
                        }
                    }
                }
            }
        }
        catch (Exception)
        {
        }
    }

    private void UpWorker(Stopwatch sw, long limit, byte[] body)
    {
        try
        {
            while (sw.ElapsedMilliseconds < limit)
            {
                using (ByteArrayContent content = new ByteArrayContent(body))
                using (HttpResponseMessage r = client.PostAsync(baseUrl + "__up", content).Result)
                {
                    if (!r.IsSuccessStatusCode) return;
                    Interlocked.Add(ref upBytes, body.Length);
                }
            }
        }
        catch (Exception)
        {
        }
    }
}
'@

$base = 'https://speed.cloudflare.com/'
# A test session points the test at its own paced server on this machine by setting $KX_SPEED_BASE
# before it runs this text. Nothing outside the process can set a PowerShell variable, and only a
# loopback address is taken.
if ($KX_SPEED_BASE -is [string] -and $KX_SPEED_BASE -match '^http://127\.0\.0\.1:\d{1,5}/$') { $base = $KX_SPEED_BASE }

$speed = $null
try {
  if ($PSVersionTable.PSEdition -eq 'Desktop') {
    [Net.ServicePointManager]::SecurityProtocol = [Net.ServicePointManager]::SecurityProtocol -bor [Net.SecurityProtocolType]::Tls12
    # .NET Framework keeps two connections per host unless told otherwise: four download workers would queue.
    if ([Net.ServicePointManager]::DefaultConnectionLimit -lt 16) { [Net.ServicePointManager]::DefaultConnectionLimit = 16 }
  }
  if (-not ('KxSpeed' -as [type])) {
    # 5.1 needs the reference to System.Net.Http; on 7 any list would replace the default references.
    if ($PSVersionTable.PSEdition -eq 'Desktop') { Add-Type -TypeDefinition $src -ReferencedAssemblies System.Net.Http -ErrorAction Stop }
    else { Add-Type -TypeDefinition $src -ErrorAction Stop }
  }
  $speed = New-Object KxSpeed -ArgumentList $base
  $ping = $speed.Ping(6)
  if ($ping -lt 0) { Out-Json @{ ok = $false; error = 'sin conexión con el servidor de prueba' }; return }
  $down = $speed.Down(8, 4)
  $up = $speed.Up(6, 3)
  Out-Json @{ ok = $true; ping = [int][math]::Round($ping); down = [math]::Round($down, 1); up = [math]::Round($up, 1); at = (To-Ms (Get-Date)) }
} catch {
  Out-Json @{ ok = $false; error = 'sin conexión con el servidor de prueba' }
} finally {
  if ($null -ne $speed) { $speed.Dispose() }
}
