// Demo back end: answers every host command and every script with sample results of the real
// shapes, so the page can be opened in any browser (and screens built) without the host.
// Settings live in localStorage under "kx-demo". Nothing here touches the machine.

import { DAY, MONTH } from './format.js';
// Background routine and updates: boot facts, release check, installer hand-over.
import { routineState, createRoutineDemo } from './demo_routine.js';
// Optimize and ad-blocking screens: the two switches and the power source.
import { switchesState, createSwitches } from './demo_switches.js';

const GiB = 1073741824;
const STORE_KEY = 'kx-demo';

/** How long each script takes in the demo, in ms (the real ones take 0.3 to 3 s and more). */
const DELAYS = {
  health: 1800, junk_scan: 2400, junk_clean: 1200, junk_clean_admin: 2000, startup_list: 900,
  startup_set: 500, bigfiles: 2600, recycle: 700, storagesense: 400, procs: 1100, proc_close: 1500,
  optimize: 1400, dns_block: 1200, net: 2200, speedtest: 3000, disk_trim: 2500, reboot: 300,
  boot: 400, notify: 300, register: 400, shop_icon: 400, verify: 1300, clipboard: 300, update: 1500,
};

function sampleHealth(now) {
  return {
    ok: true,
    at: now,
    pc: {
      maker: 'Lenovo', model: 'IdeaPad 3 15ITL6', isLaptop: true, cpu: 'Intel(R) Core(TM) i5-1135G7 CPU @ 2.40GHz',
      cores: 4, threads: 8, gpu: 'Intel(R) Iris(R) Xe Graphics', ramBytes: 8 * GiB, ramUsedPct: 74, ramModules: 1,
      ramSlots: 2, ramSpeed: 3200, os: 'Windows 11 Home', build: 22631, version: '10.0.22631',
      osInstalled: now - 610 * DAY, biosDate: now - 900 * DAY, user: 'usuario', name: 'NOTEBOOK-CASA',
    },
    disk: { name: 'WDC PC SN530 SDBPNPZ-256G', media: 'SSD', bus: 'NVMe', health: 'Healthy', sizeBytes: 256060514304 },
    sysDrive: { letter: 'C:', size: 254721126400, free: 38654705664 },
    otherDrives: [],
    battery: { percent: 81, charging: false, design: 45000, full: 36900, cycles: 212, healthPct: 82 },
    av: [{ name: 'Windows Defender', enabled: true, upToDate: true }],
    defender: { realtime: true, sigAgeDays: 0 },
    lastUpdate: now - 12 * DAY,
    rebootPending: false,
    storageSense: false,
    fastStartup: true,
    startupOn: 9,
    startupTotal: 14,
    lastBoot: now - 9 * DAY,
    powerScheme: 'Equilibrado',
  };
}

const JUNK = [
  ['temp', 'Archivos temporales', false, 812345678, 2311],
  ['browsers', 'Caché de navegadores', false, 1143210987, 9876],
  ['crash', 'Informes de errores', false, 52428800, 12],
  ['dx', 'Caché de gráficos', false, 134217728, 240],
  // Windows' own folders: what lies there, which a scan without permission cannot measure.
  ['wintemp', 'Temporales de Windows', true, 268435456, 410],
  ['wu', 'Descargas de Windows Update', true, 1342177280, 96],
  ['deliv', 'Optimización de distribución', true, 0, 0],
  ['syswer', 'Informes de errores de Windows', true, 10485760, 4],
  ['recycle', 'Papelera de reciclaje', false, 318767104, 57],
];

// A large file that another program holds open: the Recycle Bin move fails for it.
const LOCKED_FILE = 'C:\\Users\\usuario\\Documents\\Curso Excel.mkv';

const STARTUP = [
  ['HKCU_Run', 'user', 'Discord', 'Discord', 'Discord Inc.', 'C:\\Users\\usuario\\AppData\\Local\\Discord\\Update.exe', 'alto', true],
  ['HKCU_Run', 'user', 'Spotify', 'Spotify', 'Spotify Ltd', 'C:\\Users\\usuario\\AppData\\Roaming\\Spotify\\Spotify.exe', 'alto', true],
  ['HKCU_Run', 'user', 'com.squirrel.Teams.Teams', 'Microsoft Teams', 'Microsoft Corporation', 'C:\\Users\\usuario\\AppData\\Local\\Microsoft\\Teams\\Update.exe', 'alto', true],
  ['HKCU_Run', 'user', 'OneDrive', 'Microsoft OneDrive', 'Microsoft Corporation', 'C:\\Program Files\\Microsoft OneDrive\\OneDrive.exe', 'alto', true],
  ['HKLM_Run', 'machine', 'SecurityHealth', 'Windows Security notification icon', 'Microsoft Corporation', 'C:\\Windows\\System32\\SecurityHealthSystray.exe', 'sistema', true],
  ['HKLM_Run', 'machine', 'RtkAudUService', 'Realtek HD Audio Universal Service', 'Realtek Semiconductor', 'C:\\Windows\\System32\\RtkAudUService64.exe', 'sistema', true],
  ['HKLM_Run32', 'machine', 'Adobe Acrobat Synchronizer', 'Adobe Acrobat Synchronizer', 'Adobe Inc.', 'C:\\Program Files\\Adobe\\Acrobat DC\\Acrobat\\AdobeCollabSync.exe', 'alto', true],
  ['User_Folder', 'user', 'WhatsApp.lnk', 'WhatsApp', '', 'C:\\Program Files\\WindowsApps\\WhatsApp.exe', 'alto', true],
  ['HKCU_Run', 'user', 'LibreOffice Quickstarter', 'LibreOffice', 'The Document Foundation', 'C:\\Program Files\\LibreOffice\\program\\soffice.exe', 'normal', true],
  ['HKCU_Run', 'user', 'CCleaner Smart Cleaning', 'CCleaner', 'Piriform', 'C:\\Program Files\\CCleaner\\CCleaner64.exe', 'alto', false],
  ['HKCU_Run', 'user', 'Steam', 'Steam', 'Valve Corporation', 'C:\\Program Files (x86)\\Steam\\steam.exe', 'alto', false],
  ['HKLM_Run', 'machine', 'iTunesHelper', 'iTunesHelper', null, 'C:\\Program Files\\iTunes\\iTunesHelper.exe', 'normal', false],
  ['Common_Folder', 'machine', 'Zoom.lnk', 'Zoom', 'Zoom Video Communications', 'C:\\Program Files\\Zoom\\bin\\Zoom.exe', 'alto', false],
  ['HKCU_Run', 'user', 'GoogleDriveFS', 'Google Drive', 'Google LLC', 'C:\\Program Files\\Google\\Drive File Stream\\GoogleDriveFS.exe', 'alto', false],
];

// Startup entries whose program file is gone, and one whose approval key a policy has locked, so
// that the startup screen meets "no encontrado" and a failed change.
const STARTUP_MISSING = new Set(['HKLM_Run|iTunesHelper']);
const STARTUP_LOCKED = 'HKCU_Run|GoogleDriveFS';
// A 1×1 PNG: the screens show a program's icon when the script found one.
const DEMO_ICON = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

const PROCS = [
  ['chrome', 'Google Chrome', 1610612736, 6.4, 23, false],
  ['msedgewebview2', 'Microsoft Edge WebView2', 412316860, 1.1, 7, true],
  ['Teams', 'Microsoft Teams', 398458880, 0.8, 5, false],
  ['explorer', 'Explorador de Windows', 188743680, 0.5, 1, true],
  ['Spotify', 'Spotify', 251658240, 1.9, 6, false],
  ['MsMpEng', 'Antimalware Service Executable', 230686720, 2.3, 1, true],
  ['Discord', 'Discord', 293601280, 0.4, 4, false],
  ['WINWORD', 'Microsoft Word', 167772160, 0.2, 1, false],
  ['svchost', 'Host de servicio', 145752064, 0.9, 62, true],
  ['OneDrive', 'Microsoft OneDrive', 94371840, 0.1, 1, false],
];

export function createDemoBackend({ storage = globalThis.localStorage, now = () => Date.now(), delayScale = 1, openTab = () => {}, log = () => {} } = {}) {
  const listeners = new Map();
  const st = {
    max: false,
    tray: null,
    hidden: false,
    minimized: false,
    junk: new Map(JUNK.map((j) => [j[0], { bytes: j[3], files: j[4] }])),
    startup: new Map(STARTUP.map((s) => [`${s[0]}|${s[2]}`, s[7]])),
    storageSense: false,
    // Large files sent to the Recycle Bin leave the search; LOCKED_FILE never moves (open elsewhere).
    binned: new Set(),
    // Set by tests: the junk scan reports an update waiting for a restart.
    rebootPending: false,
    // Optimize and ad-blocking screens: what the two switches changed, and their test cases.
    sw: switchesState(),
    // Programs closed in the demo leave its list of programs in use.
    closed: new Set(),
    // Set by tests: elevated runs answer as a declined permission prompt; these scripts reject.
    declineElevation: false,
    reject: new Set(),
    calls: [],
    // Background routine and updates: the check's answer and the cases tests pick (demo_routine.js).
    upd: routineState(),
    // Health and speed screens: fields that replace those of the sample health reading; the
    // connection's state as the `net` verdict it gives (a DNS flush mends 'dns') and whether it
    // runs over a cable; and, when set, what the next speed tests answer instead of the sample.
    healthOver: null,
    netVerdict: 'ok',
    netCable: false,
    speed: null,
  };

  const switches = createSwitches(st.sw);

  const routine = createRoutineDemo(st.upd, st, now);

  function loadCfg() {
    try {
      const t = storage && storage.getItem(STORE_KEY);
      return t ? JSON.parse(t) : null;
    } catch {
      return null;
    }
  }

  function saveCfg(cfg) {
    // The ID digits stay out of the browser's storage: the real host keeps them sealed, and the
    // demo never re-checks a link, so it has no use for them.
    const copy = cfg && typeof cfg === 'object' && !Array.isArray(cfg) ? { ...cfg } : cfg;
    if (copy && typeof copy === 'object') delete copy.dni4;
    storage && storage.setItem(STORE_KEY, JSON.stringify(copy));
  }

  function startupItems() {
    return STARTUP.map(([loc, scope, name, label, company, exe, impact]) => ({
      id: `${loc}|${name}`, loc, scope, name, label, company: STARTUP_MISSING.has(`${loc}|${name}`) ? null : company, exe,
      exists: !STARTUP_MISSING.has(`${loc}|${name}`), enabled: st.startup.get(`${loc}|${name}`), impact, icon: name === 'Discord' ? DEMO_ICON : null,
    }));
  }

  function script(name, a = {}) {
    const t = now();
    switch (name) {
      case 'health': {
        const h = sampleHealth(t);
        h.startupOn = [...st.startup.values()].filter(Boolean).length;
        h.startupTotal = st.startup.size;
        h.storageSense = st.storageSense;
        return st.healthOver ? { ...h, ...st.healthOver } : h;
      }
      case 'junk_scan':
        return {
          ok: true,
          cats: JUNK.map(([id, label, admin]) => ({ id, label, admin, bytes: admin ? 0 : st.junk.get(id).bytes, files: admin ? 0 : st.junk.get(id).files, partial: admin })),
          browsersOpen: ['chrome'],
          rebootPending: st.rebootPending,
        };
      case 'junk_clean':
      case 'junk_clean_admin': {
        const admin = name === 'junk_clean_admin';
        const freed = {};
        let total = 0;
        for (const id of Array.isArray(a.cats) ? a.cats : []) {
          const def = JUNK.find((j) => j[0] === id);
          if (!def || def[2] !== admin) continue;
          const j = st.junk.get(id);
          // Files in use stay behind, as they do on a real machine.
          const left = id === 'browsers' ? Math.round(j.bytes * 0.08) : 0;
          freed[id] = j.bytes - left;
          total += freed[id];
          st.junk.set(id, { bytes: left, files: left ? Math.ceil(j.files * 0.08) : 0 });
        }
        return { ok: true, freed, total };
      }
      case 'startup_list':
        return { ok: true, items: startupItems() };
      case 'startup_set':
        return {
          ok: true,
          results: (Array.isArray(a.changes) ? a.changes : []).map((c) => {
            const id = `${c.loc}|${c.name}`;
            if (!st.startup.has(id)) return { id, ok: false, error: 'ubicación desconocida' };
            if (id === STARTUP_LOCKED) return { id, ok: false, error: 'No se permite el acceso al Registro solicitado.' };
            st.startup.set(id, !!c.enable);
            return { id, ok: true, enabled: !!c.enable };
          }),
        };
      case 'bigfiles': {
        const r = {
          ok: true,
          oldDays: 90,
          big: [
            { path: 'C:\\Users\\usuario\\Videos\\Cumpleaños 2022.mp4', name: 'Cumpleaños 2022.mp4', folder: 'Videos', bytes: 2147483648, modified: t - 500 * DAY, ext: '.mp4' },
            { path: 'C:\\Users\\usuario\\Desktop\\backup-celular.zip', name: 'backup-celular.zip', folder: 'Escritorio', bytes: 1395864371, modified: t - 200 * DAY, ext: '.zip' },
            { path: 'C:\\Users\\usuario\\Documents\\Curso Excel.mkv', name: 'Curso Excel.mkv', folder: 'Documentos', bytes: 734003200, modified: t - 40 * DAY, ext: '.mkv' },
          ],
          oldDownloads: [
            { path: 'C:\\Users\\usuario\\Downloads\\Win11_23H2_Spanish_x64.iso', name: 'Win11_23H2_Spanish_x64.iso', folder: 'Descargas', bytes: 6618152960, modified: t - 300 * DAY, ext: '.iso' },
            { path: 'C:\\Users\\usuario\\Downloads\\ChromeSetup.exe', name: 'ChromeSetup.exe', folder: 'Descargas', bytes: 11534336, modified: t - 150 * DAY, ext: '.exe' },
            { path: 'C:\\Users\\usuario\\Downloads\\factura_marzo.pdf', name: 'factura_marzo.pdf', folder: 'Descargas', bytes: 6291456, modified: t - 95 * DAY, ext: '.pdf' },
          ],
        };
        r.big = r.big.filter((f) => !st.binned.has(f.path));
        r.oldDownloads = r.oldDownloads.filter((f) => !st.binned.has(f.path));
        return r;
      }
      case 'recycle': {
        const found = script('bigfiles');
        const known = new Map([...found.big, ...found.oldDownloads].map((f) => [f.path, f.bytes]));
        const done = [];
        const failed = [];
        let bytes = 0;
        for (const p of Array.isArray(a.paths) ? a.paths : []) {
          if (typeof p === 'string' && known.has(p) && p !== LOCKED_FILE) {
            done.push(p);
            bytes += known.get(p);
            st.binned.add(p);
          } else failed.push(p);
        }
        // What was moved now waits in the Recycle Bin, so the next junk scan finds it there.
        const bin = st.junk.get('recycle');
        st.junk.set('recycle', { bytes: bin.bytes + bytes, files: bin.files + done.length });
        return { ok: true, done, failed, bytes };
      }
      case 'storagesense':
        if (typeof a.enable === 'boolean') st.storageSense = a.enable;
        return { ok: true, enabled: st.storageSense };
      case 'procs':
        return {
          ok: true,
          items: PROCS.filter(([pname]) => !st.closed.has(pname)).map(([pname, label, mem, cpu, count, system]) => ({ name: pname, label, mem, cpu, count, system, icon: pname === 'chrome' ? DEMO_ICON : null })),
          ramTotal: 8 * GiB,
          ramUsed: Math.round(8 * GiB * 0.74),
          cpuTotal: 17,
        };
      case 'proc_close':
        if (/^(explorer|svchost|system|msedgewebview2)$/i.test(String(a.name ?? '')) || !a.name) {
          return { ok: false, error: 'No se puede cerrar este proceso.' };
        }
        {
          // Programs that hide next to the clock survive the polite close.
          const remaining = a.force ? 0 : /spotify|discord|teams/i.test(a.name) ? 1 : 0;
          if (!remaining) st.closed.add(String(a.name));
          return { ok: true, remaining };
        }
      case 'optimize':
        return switches.optimize(a, t);
      case 'dns_block':
        return dns(a);
      case 'net':
        return net(a);
      case 'speedtest':
        return st.speed ? { ...st.speed, ...(st.speed.ok ? { at: t } : {}) } : { ok: true, ping: 18, down: 87.4, up: 9.6, at: t };
      case 'disk_trim':
        return { ok: true };
      case 'reboot':
        return { ok: true };
      case 'boot':
        return { ok: true, lastBoot: t - 9 * DAY, explorerStart: t - 2 * 3600000, fastStartup: true };
      case 'notify':
      case 'register':
      case 'clipboard':
        return { ok: true };
      case 'shop_icon':
        return a.remove ? { ok: true, removed: true } : { ok: true, path: 'C:\\Users\\usuario\\Desktop\\Tienda Vorquel.url' };
      case 'verify':
        return verify(a, t);
      case 'update':
        if (a.mode === 'download') {
          return {
            ok: true,
            path: 'C:\\Users\\usuario\\AppData\\Local\\Temp\\VorquelMantenimiento-Actualizacion\\VorquelMantenimiento-Setup.exe',
            sha256: '9f2c4e1b7a0d3c5e8f6a1b2c3d4e5f60718293a4b5c6d7e8f9a0b1c2d3e4f5a6',
            bytes: 48234496,
          };
        }
        return { ok: true, body: '{"version":"1.1.0"}' };
      default:
        return null;
    }
  }

  // The checks a network in each state gives, in the order the script runs them.
  const NET_CHECKS = {
    ok: [true, true, true, true],
    noadapter: [false, false, false, false],
    norouter: [false, false, false, false],
    nointernet: [true, false, false, false],
    dns: [true, true, false, false],
    web: [true, true, true, false],
  };

  function net(a) {
    const fixed = a.fix ? ['dns'] : [];
    if (a.fix && st.netVerdict === 'dns') st.netVerdict = 'ok';
    const verdict = Object.hasOwn(NET_CHECKS, st.netVerdict) ? st.netVerdict : 'ok';
    const [router, internet, dnsOk, web] = NET_CHECKS[verdict];
    const adapter = verdict === 'noadapter'
      ? null
      : st.netCable
        ? { name: 'Ethernet', desc: 'Realtek PCIe GbE Family Controller', speed: '1 Gbps', wifi: false }
        : { name: 'Wi-Fi', desc: 'Intel(R) Wi-Fi 6 AX201 160MHz', speed: '433 Mbps', wifi: true };
    return { ok: true, checks: { adapter, router, internet, dns: dnsOk, web }, verdict, fixed };
  }

  function dns(a) {
    return switches.dns(a);
  }

  // Sample answers of the shop's order check: ID digits 0000 are "not found", an order that
  // starts with 0 plays an unreachable shop, any other order is confirmed.
  function verify(a, t) {
    if (!String(a.url ?? '').startsWith('https://')) return { ok: false, error: 'config' };
    const order = String(a.order ?? '');
    if (order.startsWith('0')) return { ok: false, error: 'sin conexión con Vorquel' };
    if (String(a.dni ?? '') === '0000') return { ok: true, valido: false };
    return { ok: true, valido: true, cliente: 'María', lastService: t - 2 * MONTH };
  }

  function command(cmd, args) {
    switch (cmd) {
      case 'ps':
      case 'ps_admin':
        if (st.reject.has(args.name)) throw new Error('el script no respondió');
        if (cmd === 'ps_admin' && st.declineElevation) return { ok: false, cancelled: true };
        return script(String(args.name ?? ''), args.args && typeof args.args === 'object' ? args.args : {});
      case 'config_get':
        return loadCfg();
      case 'config_set':
        saveCfg(args.cfg);
        return null;
      case 'app_info':
        return { version: '1.0.0', exe: '', icon: '', shopIcon: '', aumid: 'Vorquel.Mantenimiento', launchedAtLogin: false };
      case 'boot_info':
        return routine.bootInfo();
      case 'take_page':
        return null;
      case 'set_tray':
        st.tray = { color: args.color, tip: args.tip };
        return null;
      case 'power_state':
        return switches.powerState();
      case 'power_apply':
        return switches.powerApply(args);
      case 'update_check':
        return routine.check();
      case 'update_install':
        return routine.install(args);
      case 'open_external':
        openTab(String(args.url ?? ''));
        return null;
      case 'save_png':
        return `C:\\Users\\usuario\\Pictures\\Vorquel\\${String(args.name ?? 'vorquel').replace(/[^A-Za-z0-9_-]/g, '') || 'vorquel'}.png`;
      case 'win_toggle_max':
        st.max = !st.max;
        return st.max;
      case 'win_is_max':
        return st.max;
      case 'win_minimize':
        st.minimized = true;
        return null;
      case 'win_hide':
        st.hidden = true;
        return null;
      default:
        return null;
    }
  }

  return {
    kind: 'demo',
    state: st,
    call(cmd, args = {}) {
      st.calls.push(cmd === 'ps' || cmd === 'ps_admin' ? `${cmd}:${args.name}` : cmd);
      const isScript = cmd === 'ps' || cmd === 'ps_admin';
      const ms = isScript ? (DELAYS[args.name] ?? 600) * delayScale : 0;
      return new Promise((resolve, reject) => {
        setTimeout(() => {
          try {
            resolve(command(cmd, args || {}));
          } catch (e) {
            log(e);
            reject(e);
          }
        }, ms);
      });
    },
    on(event, fn) {
      if (!listeners.has(event)) listeners.set(event, []);
      listeners.get(event).push(fn);
    },
    /** Plays a second launch of the program carrying a deep link. */
    emit(event, data) {
      for (const fn of listeners.get(event) || []) fn(data);
    },
  };
}
