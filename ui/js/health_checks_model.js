// "Salud" without the DOM: each card of the stored health reading as plain data (value, colour,
// lines, its one action) and the WhatsApp questions. The screen module only turns it into markup.

import { gb, agoText, plural, daysAgo, num, toTime } from './format.js';
import { diskState, diskKind, activeAv, daysSinceUpdate, UPDATE_CURRENT_DAYS } from './score.js';

const known = (v) => v !== null && v !== undefined && v !== '' && Number.isFinite(Number(v));
const text = (v) => (v === null || v === undefined ? '' : String(v));

/** The machine as the questions to the shop name it: maker and model, trimmed. */
export function machineName(health) {
  const pc = (health && health.pc) || {};
  return `${text(pc.maker)} ${text(pc.model)}`.trim();
}

/** Free share of a drive, or null without a size. */
export function drivePct(d) {
  if (!d || !known(d.size) || Number(d.size) <= 0) return null;
  return (100 * Math.max(0, Number(d.free) || 0)) / Number(d.size);
}

/** Colour of a drive by its free share: under 10 % red, under 20 % orange, else green. */
export function driveColor(pct) {
  if (pct < 10) return 'bad';
  if (pct < 20) return 'warn';
  return 'ok';
}

function driveLine(d, system) {
  const pct = drivePct(d);
  return {
    letter: system ? text(d.letter) || 'C:' : text(d.letter),
    system,
    usedPct: Math.min(100, Math.max(0, 100 - pct)),
    color: driveColor(pct),
    sizeText: `${gb(Math.max(0, Number(d.free) || 0))} libres de ${gb(d.size, 0)}`,
    freeText: `${Math.round(pct)}% libre`,
  };
}

/** One line per drive with a size: the system drive first, then the others in the reading's order. */
export function driveLines(health) {
  const h = health || {};
  const lines = [];
  if (h.sysDrive && drivePct(h.sysDrive) !== null) lines.push(driveLine(h.sysDrive, true));
  for (const d of Array.isArray(h.otherDrives) ? h.otherDrives : []) {
    if (d && typeof d === 'object' && drivePct(d) !== null) lines.push(driveLine(d, false));
  }
  return lines;
}

/** "D: y F: están casi llenos: …" for the other drives under 10 % free, or null. */
export function lowDrivesLine(health) {
  const h = health || {};
  const letters = (Array.isArray(h.otherDrives) ? h.otherDrives : [])
    .filter((d) => d && typeof d === 'object')
    .filter((d) => {
      const p = drivePct(d);
      return p !== null && p < 10;
    })
    .map((d) => text(d.letter));
  if (!letters.length) return null;
  const many = letters.length > 1;
  return `${letters.join(' y ')} ${many ? 'están' : 'está'} casi ${many ? 'llenos' : 'lleno'}: conviene liberar espacio o mover archivos.`;
}

/** The disk card: value and colour, the second line, the top-right action and the warnings. */
export function diskCard(health) {
  const disk = (health && health.disk) || {};
  const state = diskState(disk.health);
  const hasText = text(disk.health).trim() !== '';
  let value;
  let color = null;
  if (!hasText) value = 'Sin datos';
  else if (state === 'healthy') {
    value = 'Sano';
    color = 'ok';
  } else {
    value = 'Con problemas';
    color = 'bad';
  }
  const kind = diskKind(disk.media);
  const kindText = kind === 'SSD' ? 'SSD (rápido)' : kind === 'HDD' ? 'Disco mecánico (lento)' : 'tipo no informado';
  return {
    value,
    color,
    line: `${text(disk.name).trim() || 'Disco del sistema'} · ${kindText}`,
    action: kind === 'SSD' ? 'trim' : kind === 'HDD' ? 'ssd' : null,
    hddHint: kind === 'HDD',
    failing: hasText && state !== 'healthy',
  };
}

/** The battery card, or null for a PC without a battery. */
export function batteryCard(health) {
  const b = health && health.battery;
  if (!b || typeof b !== 'object') return null;
  const pctKnown = known(b.healthPct);
  const hp = pctKnown ? Number(b.healthPct) : null;
  const card = {
    value: pctKnown ? `Rinde el ${b.healthPct}%` : `${text(b.percent) || 0}% de carga`,
    color: pctKnown ? (hp >= 80 ? 'ok' : hp >= 60 ? 'warn' : 'bad') : null,
    line: pctKnown ? 'de lo que rendía nueva' : 'Windows no informa la capacidad original',
    capacity: null,
    weak: pctKnown && hp < 70,
  };
  if (known(b.design) && Number(b.design) > 0) {
    let cap = `Capacidad: ${num(Number(b.full) / 1000 || 0, 1)} Wh de ${num(Number(b.design) / 1000, 1)} Wh`;
    if (known(b.cycles) && Number(b.cycles) !== 0) cap += ` · ${b.cycles} ciclos`;
    card.capacity = cap;
  }
  return card;
}

/** The antivirus card: the first product switched on decides; every product is named. */
export function avCard(health) {
  const list = health && Array.isArray(health.av) ? health.av.filter((a) => a && typeof a === 'object') : [];
  const on = activeAv(health);
  let value;
  let color;
  if (on) {
    value = on.upToDate ? 'Activo y al día' : 'Activo, sin actualizar';
    color = on.upToDate ? 'ok' : 'warn';
  } else if (list.length) {
    value = 'Ninguno activo';
    color = 'bad';
  } else {
    value = 'Sin datos';
    color = 'bad';
  }
  const line = list.length ? list.map((a) => `${text(a.name)}${a.enabled ? '' : ' (apagado)'}`).join(' · ') : 'Windows no informó antivirus.';
  return { value, color, line, solid: !on };
}

/** The Windows Update card. */
export function updateCard(health, now = Date.now()) {
  const h = health || {};
  const d = daysSinceUpdate(h, now);
  let value;
  let color = null;
  if (d === null) value = 'Sin datos';
  else if (d <= UPDATE_CURRENT_DAYS) {
    value = 'Al día';
    color = 'ok';
  } else {
    value = 'Atrasado';
    color = d <= 90 ? 'warn' : 'bad';
  }
  return { value, color, line: `Última actualización: ${agoText(h.lastUpdate, now)}`, waiting: h.rebootPending === true };
}

/** The restart card: days since Windows started, what to do about it, and how loud the button is. */
export function restartCard(health, now = Date.now()) {
  const h = health || {};
  const u = daysAgo(h.lastBoot, now);
  let value;
  let color = null;
  if (u === null) value = '—';
  else if (u <= 0) value = 'Hoy';
  else {
    value = `Hace ${plural(u, 'día', 'días')}`;
    if (u >= 7) color = 'warn';
  }
  const pending = h.rebootPending === true;
  let line;
  if (pending) line = 'Windows tiene una actualización esperando un reinicio.';
  else if (u !== null && u >= 7) line = 'Reiniciá de vez en cuando: libera memoria y aplica actualizaciones.';
  else line = 'Último reinicio de Windows.';
  return { value, color, line, fastStartup: h.fastStartup === true, solid: pending || (u !== null && u >= 7) };
}

const pad2 = (n) => String(n).padStart(2, '0');

/** "hoy 09:05" for a reading of today, else how long ago it was taken. */
export function checkedText(health, now = Date.now()) {
  const t = toTime(health && health.at);
  if (t === null) return agoText(t, now);
  const d = new Date(t);
  const n = new Date(now);
  if (d.getFullYear() === n.getFullYear() && d.getMonth() === n.getMonth() && d.getDate() === n.getDate()) {
    return `hoy ${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
  }
  return agoText(t, now);
}

/** The questions to the shop, by action. */
export function wspText(kind, health) {
  const model = machineName(health);
  switch (kind) {
    case 'ssd':
      return `Hola Vorquel, quiero consultar por pasar mi ${model} a disco SSD.`;
    case 'disk':
      return `Hola Vorquel, Windows me marca problemas en el disco de mi ${model}. ¿Me lo pueden revisar?`;
    case 'battery': {
      const b = (health && health.battery) || {};
      return `Hola Vorquel, quiero consultar por el cambio de batería de mi ${model} (rinde el ${b.healthPct}%).`;
    }
    default:
      return '';
  }
}

/** What the SSD trim answered, as the toast says it. */
export function trimToast(r) {
  if (r && r.cancelled === true) return 'No se optimizó: Windows no dio permiso.';
  if (r && r.ok === true) return 'Listo: SSD optimizado.';
  return 'No se pudo optimizar el SSD.';
}
