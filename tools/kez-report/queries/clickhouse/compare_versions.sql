-- Version A against version B: p50, p90 and p99 of each measure.
-- Percentiles are nearest rank: of n values in ascending order, the one at
-- rank ceil(n * p / 100); NULL (not measured) is left out.
-- Measures:
--   connect: audio connected after (ms), column audio_connected_after_ms
--   audio_loss: audio send loss over 10% (% of samples), column audio_send_loss_over_10_pct_pct
--   jitter: audio send jitter over 100 ms (% of samples), column audio_send_jitter_over_100_ms_pct
--   frame_rate: video receive frame rate at most 5 fps (% of samples), column video_receive_frame_rate_at_most_5_fps_pct
--   bit_rate: mean actual video receive bit rate (kbps), column mean_actual_video_receive_bit_rate_kbps
-- The two versions: version_a and version_b (sqlite: bound parameters; psql: -v
-- version_a=...; clickhouse: replace {version_a} and {version_b} in the text, with
-- every ' and \ of a version written \' and \\, as it stands inside quotes).
SELECT client_version, measure, count() AS calls,
    arraySort(groupArray(assumeNotNull(x)))[intDiv(count() * 50 + 99, 100)] AS p50,
    arraySort(groupArray(assumeNotNull(x)))[intDiv(count() * 90 + 99, 100)] AS p90,
    arraySort(groupArray(assumeNotNull(x)))[intDiv(count() * 99 + 99, 100)] AS p99
FROM (
    SELECT client_version, 'connect' AS measure, audio_connected_after_ms AS x FROM calls WHERE audio_connected_after_ms IS NOT NULL AND client_version IN ('{version_a}', '{version_b}')
    UNION ALL
    SELECT client_version, 'audio_loss' AS measure, audio_send_loss_over_10_pct_pct AS x FROM calls WHERE audio_send_loss_over_10_pct_pct IS NOT NULL AND client_version IN ('{version_a}', '{version_b}')
    UNION ALL
    SELECT client_version, 'jitter' AS measure, audio_send_jitter_over_100_ms_pct AS x FROM calls WHERE audio_send_jitter_over_100_ms_pct IS NOT NULL AND client_version IN ('{version_a}', '{version_b}')
    UNION ALL
    SELECT client_version, 'frame_rate' AS measure, video_receive_frame_rate_at_most_5_fps_pct AS x FROM calls WHERE video_receive_frame_rate_at_most_5_fps_pct IS NOT NULL AND client_version IN ('{version_a}', '{version_b}')
    UNION ALL
    SELECT client_version, 'bit_rate' AS measure, mean_actual_video_receive_bit_rate_kbps AS x FROM calls WHERE mean_actual_video_receive_bit_rate_kbps IS NOT NULL AND client_version IN ('{version_a}', '{version_b}')
)
GROUP BY client_version, measure
ORDER BY client_version, measure;
