// "Bloquear anuncios" without the DOM: the network test line and the main button it steers, the
// extension stores by default browser, how a switch on is merged into what is stored (so that
// switching off always returns each adapter's setting from before the first activation), and the
// toasts of every outcome.

export const TOAST = Object.freeze({
  blocked: 'En esta red no se puede usar AdGuard: te quedarías sin internet.',
  onCancelled: 'No se activó: hace falta tocar «Sí» en el aviso de Windows.',
  on: 'Listo: bloqueo de anuncios activado.',
  onFail: 'No se pudo activar: ',
  offCancelled: 'No se desactivó: hace falta tocar «Sí» en el aviso de Windows.',
  off: 'Listo: el DNS quedó como lo tenías.',
  offFail: 'No se pudo desactivar: ',
});

/** uBlock Origin Lite where it exists (Chrome, Edge); uBlock Origin in Firefox's store. */
export const UBOL = Object.freeze({
  chrome: Object.freeze({ name: 'Chrome', url: 'https://chromewebstore.google.com/detail/ublock-origin-lite/ddkjiahejlhfcafbddmgiahcphecmpfh' }),
  edge: Object.freeze({ name: 'Edge', url: 'https://microsoftedge.microsoft.com/addons/detail/ublock-origin-lite/cimighlppcgcoapaliogpjjdehbnofhn' }),
  firefox: Object.freeze({ name: 'Firefox', url: 'https://addons.mozilla.org/firefox/addon/ublock-origin/' }),
});
const STORE_ORDER = ['chrome', 'edge', 'firefox'];

// Chromium-based browsers without a store of their own install from Chrome's.
const PREFIXES = [['msedge', 'edge'], ['firefox', 'firefox'], ['chromehtml', 'chrome'], ['bravehtml', 'chrome'], ['opera', 'chrome'], ['vivaldi', 'chrome']];

/** Browser family of the default browser's ProgId, by case-insensitive prefix; null for others. */
export function browserKey(progId) {
  const s = typeof progId === 'string' ? progId.toLowerCase() : '';
  for (const [prefix, key] of PREFIXES) if (s.startsWith(prefix)) return key;
  return null;
}

/** The main store (the default browser's, else Chrome's) and the other two, in table order. */
export function stores(progId) {
  const main = browserKey(progId) || 'chrome';
  return {
    main: { key: main, ...UBOL[main] },
    others: STORE_ORDER.filter((k) => k !== main).map((k) => ({ key: k, ...UBOL[k] })),
  };
}

const okBench = (bench) => !!(bench && bench.ok === true);

/** The network test line: running, nothing (no usable result), blocked, slow, or fine. */
export function benchLine(bench, running, blockingOn) {
  if (running) return { kind: 'running', text: 'Probando con tu conexión…' };
  if (!okBench(bench)) return { kind: 'none' };
  if (bench.verdict === 'blocked') {
    return { kind: 'blocked', bold: 'Tu red no deja usar el bloqueo', text: ' (puede ser una red de empresa, de facultad o con filtro). Si lo activamos te quedarías sin internet, así que en esta conexión no se puede.' };
  }
  if (bench.verdict === 'slow') {
    const tail = blockingOn ? 'Si lo notás, desactivalo.' : 'Podés activarlo igual y desactivarlo si lo notás.';
    return { kind: 'slow', bold: 'En tu conexión puede notarse un poco', text: `: algunas páginas pueden tardar un instante más en abrir la primera vez. ${tail}` };
  }
  return { kind: 'ok', text: '✓ Probado con tu conexión: anda bien.' };
}

/** The big button of the invitation: its label, and disabled while testing or on a blocking network. */
export function mainButton(bench, running) {
  const verdict = okBench(bench) ? bench.verdict : null;
  return { label: verdict === 'slow' ? 'Activar igual' : 'Activar bloqueo', disabled: !!running || verdict === 'blocked' };
}

/** The line under "Bloqueo de anuncios activo", from the live check of "get". */
export function verifiedLine(get) {
  const v = get && get.ok === true ? get.verified : null;
  if (v === true) return { kind: 'ok', text: '✓ Comprobado: los anuncios se están bloqueando.' };
  if (v === false) return { kind: 'warn', text: 'Todavía no se nota. Si usás VPN o un DNS del router, puede que no aplique.' };
  return null;
}

/** Names of adapters that are up and not pointed at the filtering service. */
export function uncoveredAdapters(get) {
  if (!get || get.ok !== true || !Array.isArray(get.adapters)) return [];
  return get.adapters.filter((a) => a && a.up === true && a.on !== true).map((a) => String(a.name ?? ''));
}

/** The stored state says on (only the boolean true counts, as the host reads it). */
export function isOn(cfg) {
  const a = cfg && cfg.adblock;
  return !!(a && typeof a === 'object' && a.on === true);
}

/** When the machine has no adapter on the service while the settings say on, they follow it. */
export function staleOn(cfg, get) {
  return isOn(cfg) && !!get && get.ok === true && get.any === false;
}

const list = (v) => (Array.isArray(v) ? v : []);
const guidOf = (r) => (r && typeof r === 'object' && typeof r.guid === 'string' ? r.guid.toLowerCase() : null);

/**
 * The record kept after a successful "on". When blocking was already on, every adapter keeps its
 * first record (its own setting from before the first activation: a second "on" records an
 * adapter already on the service as automatic); only adapters not recorded yet are added.
 * `dohAdded` is the union of both lists, so that "off" removes every registration we added.
 */
export function mergeOn(stored, result, now) {
  const wasOn = !!(stored && typeof stored === 'object' && stored.on === true);
  const backup = wasOn ? list(stored.backup).slice() : [];
  const known = new Set(backup.map(guidOf).filter(Boolean));
  for (const r of list(result && result.backup)) {
    const g = guidOf(r);
    if (!g || known.has(g)) continue;
    known.add(g);
    backup.push(r);
  }
  const doh = [];
  for (const a of [...(wasOn ? list(stored.dohAdded) : []), ...list(result && result.dohAdded)]) {
    if (typeof a === 'string' && !doh.some((d) => d.toLowerCase() === a.toLowerCase())) doh.push(a);
  }
  return { on: true, backup, dohAdded: doh, at: now };
}

/** The arguments of "off": what is stored, empty lists where nothing (or something else) is. */
export function offArgs(stored) {
  const s = stored && typeof stored === 'object' ? stored : {};
  return { mode: 'off', backup: list(s.backup), dohAdded: list(s.dohAdded) };
}

function failedText(r, verb) {
  const failed = list(r && r.failed).filter((n) => typeof n === 'string' && n);
  if (failed.length) return `${verb} ${failed.join(', ')}`;
  return (r && typeof r.error === 'string' && r.error) || 'sin respuesta';
}

/**
 * What an elevated "on" or "off" answer means: { cancelled } for a declined prompt, { error } for
 * a failure (the adapters named when the script lists them), else { ok }.
 */
export function switchOutcome(r, mode) {
  if (r && r.cancelled === true) return { cancelled: true };
  if (!r || r.ok !== true) return { error: failedText(r, mode === 'on' ? 'no se pudo cambiar' : 'no se pudo devolver') };
  return { ok: true };
}
