// The demo machine's two reversible switches and its power source: `optimize`, `dns_block` and
// the power commands answer with the shapes of the real ones, and remember what was changed, so
// that a second activation returns a copy of the changed machine as the real scripts do. Tests
// steer the cases a machine does not play by itself through the `sw` fields of the demo state.

const DESK = 'HKCU:\\Control Panel\\Desktop';
const ADV = 'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced';
const CDM = 'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager';
const DWM = 'HKCU:\\Software\\Microsoft\\Windows\\DWM';

// [key, name, kind, the user's value (null: missing), performance mode's value]
const VALUES = [
  ['HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VisualEffects', 'VisualFXSetting', 'DWord', '0', '3'],
  [DESK, 'UserPreferencesMask', 'Binary', '9e3e078012000000', '9012038010000000'],
  [DESK, 'DragFullWindows', 'String', '1', '1'],
  [DESK, 'FontSmoothing', 'String', '2', '2'],
  [DESK, 'FontSmoothingType', 'DWord', '2', '2'],
  [DESK, 'MenuShowDelay', 'String', '400', '100'],
  ['HKCU:\\Control Panel\\Desktop\\WindowMetrics', 'MinAnimate', 'String', '1', '0'],
  [ADV, 'IconsOnly', 'DWord', '0', '0'],
  [ADV, 'TaskbarAnimations', 'DWord', '1', '0'],
  [ADV, 'ListviewAlphaSelect', 'DWord', '1', '0'],
  [ADV, 'ListviewShadow', 'DWord', '1', '0'],
  [DWM, 'EnableAeroPeek', 'DWord', null, '0'],
  [DWM, 'AlwaysHibernateThumbnails', 'DWord', null, '0'],
  ['HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize', 'EnableTransparency', 'DWord', '1', '0'],
  [CDM, 'SystemPaneSuggestionsEnabled', 'DWord', '1', '0'],
  [CDM, 'SubscribedContent-338388Enabled', 'DWord', '1', '0'],
  [CDM, 'SubscribedContent-338389Enabled', 'DWord', '1', '0'],
  [CDM, 'SubscribedContent-353694Enabled', 'DWord', '1', '0'],
  [CDM, 'SubscribedContent-353696Enabled', 'DWord', '1', '0'],
  [CDM, 'SoftLandingEnabled', 'DWord', '1', '0'],
  [CDM, 'SilentInstalledAppsEnabled', 'DWord', '1', '0'],
];

export const USER_PLAN = '381b4222-f694-41f0-9685-ff5bb260df2e';
export const MAX_PLAN = '8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c';

const AG4 = ['94.140.14.14', '94.140.15.15'];
const AG_ALL = [...AG4, '2a10:50c0::ad1:ff', '2a10:50c0::ad2:ff'];

// The adapters of the demo machine and their own settings before any change.
const ADAPTERS = [
  { name: 'Wi-Fi', guid: '{6A1F0C2E-8D3B-4C55-9E0A-1B2C3D4E5F60}', up: true, wifi: true, v4: '', v6: '' },
  { name: 'Ethernet', guid: '{0B7E5D21-3C4A-4F8B-A2D1-6E7F8091A2B3}', up: false, wifi: false, v4: '192.168.1.10,8.8.8.8', v6: '' },
];
// A card plugged in after blocking was switched on (`sw.newAdapter`).
const NEW_ADAPTER = { name: 'Ethernet 2', guid: '{5C2D9A10-7E4B-4A61-8F3C-0D1E2F3A4B5C}', up: true, wifi: false, v4: '', v6: '' };

export function switchesState() {
  return {
    // The machine: performance mode's values written, the active plan, each adapter's servers.
    optimized: false,
    plan: USER_PLAN,
    servers: new Map(ADAPTERS.map((a) => [a.guid, { v4: a.v4, v6: a.v6 }])),
    doh: new Set(),
    power: { ac: true, hasBattery: true },
    powerApplied: [],
    // Cases for tests: the network test's verdict, the default browser, the Windows build, the
    // live check, an adapter added later, adapters "on" or "off" cannot change.
    verdict: 'ok',
    browser: 'ChromeHTML',
    win11: true,
    verified: true,
    newAdapter: false,
    failOn: [],
    failOff: [],
  };
}

const usesAg = (v4) => AG_ALL.includes(String(v4).split(',')[0]);

export function createSwitches(sw) {
  function adapters() {
    const list = sw.newAdapter ? [...ADAPTERS, NEW_ADAPTER] : ADAPTERS;
    for (const a of list) if (!sw.servers.has(a.guid)) sw.servers.set(a.guid, { v4: a.v4, v6: a.v6 });
    return list;
  }

  function optimize(a, t) {
    if (a.on) {
      const backup = {
        values: VALUES.map(([p, n, k, mine, perf]) => {
          const v = sw.optimized ? perf : mine;
          return { p, n, k, exists: v !== null, v };
        }),
        powerScheme: sw.plan,
        at: t,
      };
      sw.optimized = true;
      return { ok: true, backup };
    }
    sw.optimized = false;
    return { ok: true };
  }

  function get(a) {
    const ents = adapters().map((ad) => {
      const s = sw.servers.get(ad.guid);
      return { name: ad.name, guid: ad.guid, up: ad.up, wifi: ad.wifi, on: usesAg(s.v4), servers: s.v4.split(',').filter(Boolean).join(', ') };
    });
    const up = ents.filter((e) => e.up);
    const any = ents.some((e) => e.on);
    return {
      ok: true, adapters: ents, on: up.length > 0 && up.every((e) => e.on), any, browser: sw.browser, win11: sw.win11,
      verified: a.verify === true && any ? sw.verified : null,
    };
  }

  function bench() {
    const by = {
      ok: { ms: 41.3, fails: 0 }, mild: { ms: 92.4, fails: 0 }, slow: { ms: 187.5, fails: 1 }, blocked: { ms: 260.1, fails: 5 },
    }[sw.verdict] || { ms: 41.3, fails: 0 };
    return { ok: true, current: { server: '192.168.0.1', ms: 24.6, fails: 0 }, adguard: { server: AG4[0], ...by }, verdict: sw.verdict, tested: 6 };
  }

  function on() {
    const backup = [];
    const done = [];
    const failed = [];
    for (const ad of adapters()) {
      if (sw.failOn.includes(ad.name)) {
        failed.push(ad.name);
        continue;
      }
      const s = sw.servers.get(ad.guid);
      // A list already on the service is recorded as automatic, as the script records it.
      const mine = usesAg(s.v4) ? { v4: '', v6: '' } : { v4: s.v4, v6: s.v6 };
      backup.push({ guid: ad.guid, name: ad.name, ...mine });
      sw.servers.set(ad.guid, { v4: AG_ALL.slice(0, 2).join(','), v6: AG_ALL.slice(2).join(',') });
      done.push(ad.name);
    }
    const dohAdded = [];
    if (sw.win11) {
      for (const addr of AG_ALL) {
        if (!sw.doh.has(addr)) {
          sw.doh.add(addr);
          dohAdded.push(addr);
        }
      }
    }
    return { ok: done.length > 0, backup, done, failed, dohAdded };
  }

  function off(a) {
    const records = Array.isArray(a.backup) ? a.backup : [];
    const restored = [];
    const failed = [];
    for (const ad of adapters()) {
      const rec = records.find((r) => r && typeof r.guid === 'string' && r.guid.toLowerCase() === ad.guid.toLowerCase());
      const s = sw.servers.get(ad.guid);
      if (!rec && !usesAg(s.v4)) continue;
      if (sw.failOff.includes(ad.name)) {
        if (usesAg(s.v4)) failed.push(ad.name);
        continue;
      }
      sw.servers.set(ad.guid, rec ? { v4: String(rec.v4 ?? ''), v6: String(rec.v6 ?? '') } : { v4: '', v6: '' });
      restored.push(ad.name);
    }
    for (const addr of Array.isArray(a.dohAdded) ? a.dohAdded : []) sw.doh.delete(addr);
    return { ok: failed.length === 0, restored, failed };
  }

  return {
    optimize,
    dns(a) {
      const mode = a.mode || 'get';
      if (mode === 'get') return get(a);
      if (mode === 'bench') return bench();
      if (mode === 'on') return on();
      if (mode === 'off') return off(a);
      return { ok: false, error: 'modo desconocido' };
    },
    powerState() {
      return { ...sw.power };
    },
    /** The host switches plans in the background and answers null at once. */
    powerApply(args) {
      sw.powerApplied.push({ mode: args.mode, original: args.original });
      sw.plan = args.mode === 'max' ? MAX_PLAN : typeof args.original === 'string' && args.original.length === 36 ? args.original : USER_PLAN;
      return null;
    },
  };
}
